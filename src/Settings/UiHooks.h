#pragma once

#include <QString>
#include <QStringList>

#include <functional>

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

// What the settings need of the user interface, which fills these in at start-up
// (before the settings object is created). The engine never links Qt Widgets;
// an empty hook does nothing. Every hook but translate is called on the main
// thread.
struct UiHooks
{
    // Hides every open window, last registered first; while a modal dialog is
    // open its owner comes to the front instead.
    static inline std::function<void()> hideAll;
    // The dark style when the desktop's colour scheme is dark, else the light one.
    static inline std::function<void(const QString &darkStyle, const QString &lightStyle)> setAppropriateThemeMode;
    static inline std::function<void(bool dark, const QString &darkStyle, const QString &lightStyle)>
        setSpecificThemeMode;
    // The application's default font size (points).
    static inline std::function<int()> defaultFontSize;

    // The program's modal message box: the text (shown as plain text), the
    // MessageCodes flags and the menu image; returns the pressed button's code.
    // Without the hook every question counts as cancelled.
    static inline std::function<int(const QString &text, unsigned flags, int imageIndex)> showMessage;
    // Starts a program with its arguments, each passed as it stands (never
    // through a shell); when that fails the error text is shown with the reason.
    static inline std::function<void(const QString &program, const QStringList &arguments, const QString &errorText)>
        startProgram;
    // The main window's caption after the application title; "" restores the title.
    static inline std::function<void(const QString &text)> setMainWindowCaption;
    // The translation of a message id; the English text without the hook. Called
    // from any thread.
    static inline std::function<QString(const char *text)> translate;

    static QString text(const char *english)
    {
        return translate ? translate(english) : QString::fromUtf8(english);
    }
    // The translation with its first "%s" replaced by the argument.
    static QString text(const char *english, const QString &argument)
    {
        QString result = text(english);
        const qsizetype at = result.indexOf(QStringLiteral("%s"));
        if (at >= 0)
            result.replace(at, 2, argument);
        return result;
    }
    static int message(const QString &text, unsigned flags, int imageIndex)
    {
        return showMessage ? showMessage(text, flags, imageIndex) : MessageCodes::ResultCancel;
    }
};
