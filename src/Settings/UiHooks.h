#pragma once

#include <QString>
#include <QStringList>

// Flags and results of the program's message box, in the system's dialog codes.
namespace MessageCodes {
constexpr unsigned Ok = 0x00;
constexpr unsigned OkCancel = 0x01;
constexpr unsigned AbortRetryIgnore = 0x02;
constexpr unsigned YesNoCancel = 0x03;
constexpr unsigned YesNo = 0x04;
constexpr unsigned RetryCancel = 0x05;
constexpr unsigned CancelTryContinue = 0x06;
constexpr unsigned ButtonMask = 0x0F;
constexpr unsigned IconError = 0x10;
constexpr unsigned IconQuestion = 0x20;
constexpr unsigned IconWarning = 0x30;
constexpr unsigned IconInformation = 0x40;
constexpr unsigned IconMask = 0xF0;
constexpr unsigned DefaultButton2 = 0x100;
constexpr unsigned DefaultButton3 = 0x200;
constexpr unsigned DefaultButtonMask = 0x300;

constexpr int ResultNone = 0;
constexpr int ResultOk = 1;
constexpr int ResultCancel = 2;
constexpr int ResultAbort = 3;
constexpr int ResultRetry = 4;
constexpr int ResultIgnore = 5;
constexpr int ResultYes = 6;
constexpr int ResultNo = 7;
constexpr int ResultTryAgain = 10;
constexpr int ResultContinue = 11;

// Images of the main window's menu that the settings commands show.
constexpr int ImagePortableEdition = 23;
constexpr int ImageExport = 24;
constexpr int ImageImport = 25;
constexpr int ImageUpdateCheck = 30;
} // namespace MessageCodes

// What the engine needs of the user interface. The program's windows implement
// it (FormHooks); Program::run gives that object to the settings object at its
// creation, and the settings' owner passes it on to the update check, the
// shell starts and the settings commands that report to the user; each keeps
// it no longer than its own work. Where there is no user interface (tests,
// tools) NoUi answers. Every call comes on the main thread.
class UiHooks
{
public:
    virtual ~UiHooks() = default;

    // Hides every open window, last registered first; while a modal dialog is
    // open its owner comes to the front instead.
    virtual void hideAll() = 0;
    // The dark style when the desktop's colour scheme is dark, else the light one.
    virtual void setAppropriateThemeMode(const QString &darkStyle, const QString &lightStyle) = 0;
    virtual void setSpecificThemeMode(bool dark, const QString &darkStyle, const QString &lightStyle) = 0;
    // The default of the font-size setting (points).
    virtual int defaultFontSize() = 0;

    // The program's modal message box: the text (shown as plain text), the
    // MessageCodes flags and the menu image; returns the pressed button's code.
    virtual int showMessage(const QString &text, unsigned flags, int imageIndex) = 0;
    // Starts a program with its arguments, each passed as it stands (never
    // through a shell); when that fails the error text is shown with the reason.
    virtual void startProgram(const QString &program, const QStringList &arguments, const QString &errorText) = 0;
    // The main window's caption after the application title; "" restores the title.
    virtual void setMainWindowCaption(const QString &text) = 0;

protected:
    UiHooks() = default;
    UiHooks(const UiHooks &) = default;
    UiHooks &operator=(const UiHooks &) = default;
};

// No user interface: nothing is shown or started, every question counts as
// cancelled, and the font size is the settings' own default.
class NoUi : public UiHooks
{
public:
    static constexpr int fontSize = 9;

    // One shared object will do: it holds nothing.
    static NoUi &shared()
    {
        static NoUi instance;
        return instance;
    }

    void hideAll() override {}
    void setAppropriateThemeMode(const QString &, const QString &) override {}
    void setSpecificThemeMode(bool, const QString &, const QString &) override {}
    int defaultFontSize() override { return fontSize; }
    int showMessage(const QString &, unsigned, int) override { return MessageCodes::ResultCancel; }
    void startProgram(const QString &, const QStringList &, const QString &) override {}
    void setMainWindowCaption(const QString &) override {}
};
