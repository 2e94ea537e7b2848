#pragma once

#include <functional>

class QString;

// How a window starts the update check; UpdateCheckStarter answers. Main thread only.
class UpdateCheckLinks
{
public:
    // `finished` gets the caption text and 0 (running) or 1 (ended).
    virtual void runUpdateCheck(bool manual, std::function<void(const QString &text, int code)> finished) = 0;

protected:
    ~UpdateCheckLinks() = default;
};
