#pragma once

#include "Settings/SettingsWindow.h"

// The section "NotifyWindow": the new-mail notification window (no list columns).
class SettingsNotify : public SettingsWindow
{
public:
    SettingsNotify() : SettingsWindow(QStringLiteral("NotifyWindow"), 510, 240, 0) {}
};
