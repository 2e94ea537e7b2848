#pragma once

// "Is a full-screen program in front?" The answer is no whenever it cannot be
// told, so that a notification is never lost to an unknown.
class FullScreenProbe
{
public:
    virtual ~FullScreenProbe() = default;
    virtual bool isFullScreenInFront() = 0;
};
