#pragma once

#include "Forms/Links/DesktopDialogs.h"

#include <memory>

class SoundEffectPlayer;
class UiHooks;

// The desktop's own facilities behind DesktopDialogs: Qt's file dialog, a
// sound player of its own, the URL opener and the elevated run of
// ShellExecutor (reporting through the given user interface). Made once in
// Program::run. Main thread only.
class SystemDialogs final : public DesktopDialogs
{
public:
    explicit SystemDialogs(UiHooks &ui);
    ~SystemDialogs();

    QString chooseFile(QWidget *owner, const QString &title, const QString &filter, const QString &start) override;
    bool playSound(const QString &path) override;
    void openUrl(const QString &url, const QString &errorText) override;
    bool runElevated(const QString &program, const QStringList &arguments, const QString &errorText) override;
    QString executablePath() override;

private:
    UiHooks &ui;
    // Made at the first sound: most runs never play one from here.
    std::unique_ptr<SoundEffectPlayer> player;
};
