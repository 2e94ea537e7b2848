#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What each page of the settings window shows, as plain values: the controller
// fills them from the settings and stores them back; the form alone knows the
// controls. A radio choice is its button's index, -1 for none.

struct MainWindowValues
{
    bool showOnStartup = false;
    // Loaded: a value without its button leaves the checked one as it is.
    int doubleClick = 0;
};

struct PreviewValues
{
    // Loaded: a family this system lacks shows the fixed-width font instead.
    QString fontName;
    // Stored: none when the size field holds no number.
    std::optional<int> fontSize;
    bool preferHtml = false;
    bool showLinks = false;
    bool warnOnLinkClick = false;
    int messageLines = 0;
    int messageKb = 0;
    bool queryAfterDelete = false;
    bool confirmDeletion = false;
    bool readNextAfterDelete = false;
};

struct NotifyValues
{
    bool showMainWindow = false;
    bool showPreview = false;
    bool flashLed = false;
    bool deactivateNotifyOnClose = false;
    bool suppressNotifications = false;
    bool showDialog = false;
    bool dialogAlwaysOnTop = false;
    bool showBalloonTips = false;
    // Any value out of range leaves no button checked.
    int balloonClick = 0;
};

struct SoundValues
{
    QString soundFile;
    bool playSound = false;
    bool playSpeaker = false;
};

struct MailProgramValues
{
    QString programPath;
    QString parameters;
    bool startOnNewMail = false;
    bool closeOnStart = false;
    bool deactivateNotifyOnStart = false;
};

struct UpdateValues
{
    bool autoCheck = false;
    int days = 0;
    // Loaded only.
    QString lastCheck;
};

struct ProxyValues
{
    enum Type { None, System, Http, Socks, TypeCount };
    // Loaded out of range changes nothing; stored, -1 with no button checked.
    int type = -1;
    QString httpHost;
    int httpPort = 0;
    QString httpUsername;
    QString httpPassword;
    QString socksHost;
    int socksPort = 0;
    QString socksUsername;
    QString socksPassword;
    bool useForQuerying = false;
};

// One block list as its row holds it: the option as stored, a number in text.
struct SpamEntry
{
    QString zone;
    QString result;
    QString option;

    bool operator==(const SpamEntry &) const = default;
};

struct SpamValues
{
    bool enabled = false;
    bool noNotification = false;
    bool changeSubject = false;
    QList<SpamEntry> entries{};
};

struct TrayValues
{
    // Loaded as the main window's double click.
    int doubleClick = 0;
    int leftClick = 0;
    bool highResolutionIcons = false;
    bool showQuerySymbol = false;
    // Loaded only: the notification area reports no double click.
    bool doubleClickMissing = false;
};

struct LanguageRow
{
    QString code;
    QString name;
};

struct LanguageValues
{
    // Loaded only.
    QList<LanguageRow> languages{};
    // Loaded: the row selected; stored: the selected row's code, "" for none.
    QString chosen;
    QString translationsAddress;
};

struct HotKeyValues
{
    // By hot-key index: the stored words, and (stored only) their captions.
    QList<quint16> keys;
    QStringList captions;
    // Loaded only: no hot key can work on this desktop.
    bool inactive = false;
};

struct AutostartValues
{
    bool allUsers = false;
    bool currentUser = false;
    // Loaded only: whether each box can be changed.
    bool allUsersEnabled = true;
    bool currentUserEnabled = true;
};

struct ExtrasValues
{
    int startDelay = 0;
    int translationErrors = 0;
    int darkMode = 0;
};
