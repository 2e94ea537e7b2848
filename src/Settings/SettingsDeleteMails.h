#pragma once

#include "Settings/SettingsWindow.h"

// The section "DeleteMails": the delete-mails dialog.
class SettingsDeleteMails : public SettingsWindow
{
public:
    SettingsDeleteMails() : SettingsWindow(QStringLiteral("DeleteMails"), 640, 420, 3) {}
};
