#pragma once

#include "Forms/Links/UpdateCheckLinks.h"

// The update check as the windows start it: the main window's command and the
// automatic check of the main tick go through the main window, which shows the
// progress in its caption; the announcement, the download page and the failure
// report come from the check itself through the program's message box.
class UpdateCheckStarter : public UpdateCheckLinks
{
public:
    void runUpdateCheck(bool manual, std::function<void(const QString &text, int code)> finished) override;
};
