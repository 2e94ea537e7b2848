#pragma once

#include "Settings/SettingsWindow.h"

// The section "MainWindow": the main window with the account list.
class SettingsMain : public SettingsWindow
{
public:
    SettingsMain();

    bool getLogo() const;
    void setLogo(bool value);
};
