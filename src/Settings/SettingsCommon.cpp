/*
 * Holds the program-wide settings in one table and builds the entries and typed accessors on it.
 * The constructor registers an entry for each row, and the macros below generate most getters and
 * setters, which reach the values in SettingsBase by the text of the key; a name therefore has to
 * be the same in the table and in its accessor. Loading fills in a missing mail program, and
 * saving writes other texts for an export. The proxy methods turn ProxyType into calls on a web or
 * mail connection, and setDarkMode() passes a new mode on to the user interface.
 */
#include "Settings/SettingsCommon.h"

#include "Platform/CommandLine.h"
#include "Platform/DayNumber.h"
#include "Platform/DefaultMailClient.h"
#include "Platform/SystemProxy.h"
#include "Settings/UiHooks.h"

#include <QDate>

namespace {

using Type = SettingsEntryType;

// One row of the table. Integer and Bool rows take their default from defaultInt and both string
// types from defaultText; a Float row uses neither and starts at 0.0.
struct CommonKey
{
    QStringView key;
    Type type;
    qint32 defaultInt;
    QStringView defaultText;
};

// Registration order is the order of reading and writing, and so the order of
// the two enciphered values in the cipher chain.
const CommonKey commonKeys[] = {
    {u"ShowDialog", Type::Bool, 0, {}},
    {u"AlwaysOnTop", Type::Bool, 0, {}},
    {u"ShowVelmorant", Type::Bool, 0, {}},
    {u"ShowBalloonTips", Type::Bool, 1, {}},
    {u"ShowDetails", Type::Bool, 0, {}},
    {u"PlaySpeaker", Type::Bool, 0, {}},
    {u"FlashLED", Type::Bool, 0, {}},
    {u"PlaySound", Type::Bool, 0, {}},
    {u"SoundName", Type::String, 0, u""},
    {u"RunProgram", Type::Bool, 0, {}},
    {u"ProgramName", Type::String, 0, u""},
    {u"ProgramParameter", Type::String, 0, u""},
    {u"SpamNoNotification", Type::Bool, 0, {}},
    {u"DeactivateNotifyOnClose", Type::Bool, 1, {}},
    {u"DeactivateNotifyOnEMailStart", Type::Bool, 1, {}},
    {u"ShowVelmorantWindowOnStartup", Type::Bool, 0, {}},
    {u"DoubleClick", Type::Integer, 1, {}},
    {u"MessageLines", Type::Integer, 1000, {}},
    {u"MessageKB", Type::Integer, 10, {}},
    {u"FontName", Type::String, 0, u"Consolas"},
    {u"FontSize", Type::Integer, 0, {}}, // the application's default, taken at construction
    {u"AutoQueryOnMessageDelete", Type::Bool, 1, {}},
    {u"ConfirmDeletion", Type::Bool, 1, {}},
    {u"MailsRead", Type::Bool, 0, {}},
    {u"StartDelay", Type::Integer, 0, {}},
    {u"SpamChangeSubject", Type::Bool, 1, {}},
    {u"ProxyType", Type::Integer, 1, {}},
    {u"ProxyName", Type::String, 0, u""},
    {u"ProxyPort", Type::Integer, 8080, {}},
    {u"ProxyUsername", Type::String, 0, u""},
    {u"ProxyPassword", Type::EncryptedString, 0, u""},
    {u"ProxyUseForQuerying", Type::Bool, 0, {}},
    {u"SocksName", Type::String, 0, u""},
    {u"SocksPort", Type::Integer, 1080, {}},
    {u"SocksUsername", Type::String, 0, u""},
    {u"SocksPassword", Type::EncryptedString, 0, u""},
    {u"UpdateAutoCheck", Type::Integer, 0, {}},
    {u"LastUpdateCheck", Type::Float, 0, {}},
    {u"TrayLeftClick", Type::Integer, 2, {}},
    {u"TrayDoubleClick", Type::Integer, 0, {}},
    {u"TrayBalloonClick", Type::Integer, 0, {}},
    {u"TrayIconHighRes", Type::Bool, 0, {}},
    {u"TrayIconShowQuerySymbol", Type::Bool, 1, {}},
    {u"Language", Type::String, 0, u""},
    {u"SpamCheck", Type::Bool, 0, {}},
    {u"CloseOnEMailStart", Type::Bool, 0, {}},
    {u"SuppressNotifications", Type::Bool, 0, {}},
    {u"TranslationError", Type::Integer, 0, {}},
    {u"HotKeyStartEMailProgram", Type::Integer, 0, {}},
    {u"HotKeyOpenVelmorantWindow", Type::Integer, 0, {}},
    {u"HotKeyOpenPreviewWindow", Type::Integer, 0, {}},
    {u"HotKeyQueryAll", Type::Integer, 0, {}},
    {u"HotKeyQueryAutomatic", Type::Integer, 0, {}},
    {u"HotKeyQueryManual", Type::Integer, 0, {}},
    {u"BugReportName", Type::String, 0, u""},
    {u"BugReportEMail", Type::String, 0, u""},
    {u"DarkMode", Type::Integer, 2, {}},
};
// Stops the build when a row is added or lost and this count is not changed with it.
static_assert(std::size(commonKeys) == 57);

// The position is the index that getHotKey() and setHotKey() take, so a new order here would
// change the meaning of their callers' numbers. Each name also has to be a row of commonKeys.
const QStringView hotKeyNames[SettingsCommon::hotKeyCount] = {
    u"HotKeyStartEMailProgram", u"HotKeyOpenVelmorantWindow", u"HotKeyOpenPreviewWindow",
    u"HotKeyQueryAll",          u"HotKeyQueryAutomatic",      u"HotKeyQueryManual",
};

// Finds the row that holds a key's default. The key has to be in the table: the end of the loop is
// declared unreachable, so an unlisted key is undefined behaviour and not an empty result. The
// typed getters come through here on each uncached call to get their fallback, even though the
// entry is registered.
const CommonKey &commonKey(QStringView key)
{
    for (const CommonKey &entry : commonKeys)
        if (entry.key == key)
            return entry;
    Q_UNREACHABLE();
}

// Default font size when the user interface gives none.
const ProxyServer noHttpProxy{QString(), 8080, QString(), QString()};
// Handed to a target when SOCKS is not in use: no host, no login and the same port as the default
// of SocksPort.
const ProxyServer noSocksProxy{QString(), 1080, QString(), QString()};

// Only these two lower-case prefixes count; a local path or an empty name gives false.
bool isWebAddress(const QString &program)
{
    return program.startsWith(QStringLiteral("http://")) || program.startsWith(QStringLiteral("https://"));
}

} // namespace

SettingsCommon::SettingsCommon(Crypt *crypt, UiHooks &ui) : SettingsBase(QStringLiteral("Settings"), crypt), ui(ui)
{
    for (const CommonKey &key : commonKeys) {
        const QString name = key.key.toString();
        switch (key.type) {
        case Type::Float: addEntry(std::make_unique<SettingsEntry>(name, 0.0)); break;
        case Type::String:
        case Type::EncryptedString:
            addEntry(std::make_unique<SettingsEntry>(name, key.type, key.defaultText.toString()));
            break;
        case Type::Integer:
        case Type::Bool: {
            qint32 defaultInt = key.defaultInt;
            // The 0 in this row is not the default that gets registered: the size is asked from
            // the user interface here, so ui has to be usable while the settings are being built.
            if (key.key == u"FontSize")
                defaultInt = ui.defaultFontSize();
            addEntry(std::make_unique<SettingsEntry>(name, key.type, defaultInt));
            break;
        }
        }
    }
}

// A Bool is kept as an integer. Any number but 0 reads as true, while setBool() writes just 1 or
// 0.
bool SettingsCommon::getBool(QStringView key) const { return getInt(key, commonKey(key).defaultInt) != 0; }

void SettingsCommon::setBool(QStringView key, bool value) { setInt(key, value ? 1 : 0); }

qint32 SettingsCommon::getInteger(QStringView key) const { return getInt(key, commonKey(key).defaultInt); }

QString SettingsCommon::getText(QStringView key) const { return getString(key, commonKey(key).defaultText.toString()); }

// A cache of -1 means that the value has to be looked up; 0 and 1 are the value itself. A hit
// saves the lock and the search through the entries. Relaxed order is enough, because no other
// data is published with the number.
bool SettingsCommon::cachedBool(std::atomic<qint32> &cache, QStringView key) const
{
    const qint32 cached = cache.load(std::memory_order_relaxed);
    if (cached != -1)
        return cached != 0;
    const bool value = getBool(key);
    cache.store(value ? 1 : 0, std::memory_order_relaxed);
    return value;
}

// Stores the value first and then sets the cache to -1, so that a later getter looks it up again.
// Calling setInt() directly with such a key would leave the cache as it was, so changes have to go
// through the setter.
void SettingsCommon::setCachedBool(std::atomic<qint32> &cache, QStringView key, bool value)
{
    setBool(key, value);
    cache.store(-1, std::memory_order_relaxed);
}

// #Name turns the argument into text, and joined to u"" it becomes the key: ShowDialog gives
// getShowDialog(), setShowDialog() and the key u"ShowDialog". The class has to declare both
// methods.
#define VELMORANT_BOOL_KEY(Name)                                                                                       \
    bool SettingsCommon::get##Name() const { return getBool(u"" #Name); }                                              \
    void SettingsCommon::set##Name(bool value) { setBool(u"" #Name, value); }
// Also needs an atomic member named cache plus the key, such as cacheFlashLED for FlashLED.
#define VELMORANT_CACHED_BOOL_KEY(Name)                                                                                \
    bool SettingsCommon::get##Name() const { return cachedBool(cache##Name, u"" #Name); }                              \
    void SettingsCommon::set##Name(bool value) { setCachedBool(cache##Name, u"" #Name, value); }
// Numbers pass through unchanged in both directions, with no range check.
#define VELMORANT_INT_KEY(Name)                                                                                        \
    qint32 SettingsCommon::get##Name() const { return getInteger(u"" #Name); }                                         \
    void SettingsCommon::set##Name(qint32 value) { setInt(u"" #Name, value); }
// Serves both string types: setString() sees from the entry whether the text is enciphered, as
// with ProxyPassword, and then sets the second change mark too.
#define VELMORANT_TEXT_KEY(Name)                                                                                       \
    QString SettingsCommon::get##Name() const { return getText(u"" #Name); }                                           \
    void SettingsCommon::set##Name(const QString &value) { setString(u"" #Name, value); }

// Each name has to be a row of commonKeys: with a missing one the getter would reach the
// unreachable end of commonKey() and the setter would do nothing. The macro also has to fit the
// type of the row, since integers, texts and floats lie in separate fields of an entry.
VELMORANT_BOOL_KEY(ShowDialog)
VELMORANT_BOOL_KEY(AlwaysOnTop)
VELMORANT_BOOL_KEY(ShowVelmorant)
VELMORANT_BOOL_KEY(ShowBalloonTips)
VELMORANT_BOOL_KEY(ShowDetails)
VELMORANT_BOOL_KEY(PlaySpeaker)
VELMORANT_CACHED_BOOL_KEY(FlashLED)
VELMORANT_BOOL_KEY(PlaySound)
VELMORANT_TEXT_KEY(SoundName)
VELMORANT_BOOL_KEY(RunProgram)
VELMORANT_TEXT_KEY(ProgramName)
VELMORANT_TEXT_KEY(ProgramParameter)
VELMORANT_BOOL_KEY(SpamNoNotification)
VELMORANT_BOOL_KEY(DeactivateNotifyOnClose)
VELMORANT_BOOL_KEY(DeactivateNotifyOnEMailStart)
VELMORANT_BOOL_KEY(ShowVelmorantWindowOnStartup)
VELMORANT_INT_KEY(DoubleClick)
VELMORANT_INT_KEY(MessageLines)
VELMORANT_INT_KEY(MessageKB)
VELMORANT_TEXT_KEY(FontName)
VELMORANT_INT_KEY(FontSize)
VELMORANT_CACHED_BOOL_KEY(AutoQueryOnMessageDelete)
VELMORANT_BOOL_KEY(ConfirmDeletion)
VELMORANT_CACHED_BOOL_KEY(MailsRead)
VELMORANT_INT_KEY(StartDelay)
VELMORANT_CACHED_BOOL_KEY(SpamChangeSubject)
VELMORANT_INT_KEY(ProxyType)
VELMORANT_TEXT_KEY(ProxyName)
VELMORANT_INT_KEY(ProxyPort)
VELMORANT_TEXT_KEY(ProxyUsername)
VELMORANT_TEXT_KEY(ProxyPassword)
VELMORANT_BOOL_KEY(ProxyUseForQuerying)
VELMORANT_TEXT_KEY(SocksName)
VELMORANT_INT_KEY(SocksPort)
VELMORANT_TEXT_KEY(SocksUsername)
VELMORANT_TEXT_KEY(SocksPassword)
VELMORANT_INT_KEY(UpdateAutoCheck)
VELMORANT_INT_KEY(TrayLeftClick)
VELMORANT_INT_KEY(TrayDoubleClick)
VELMORANT_INT_KEY(TrayBalloonClick)
VELMORANT_CACHED_BOOL_KEY(TrayIconHighRes)
VELMORANT_CACHED_BOOL_KEY(TrayIconShowQuerySymbol)
VELMORANT_TEXT_KEY(Language)
VELMORANT_CACHED_BOOL_KEY(SpamCheck)
VELMORANT_BOOL_KEY(CloseOnEMailStart)
VELMORANT_BOOL_KEY(SuppressNotifications)
VELMORANT_INT_KEY(TranslationError)

#undef VELMORANT_BOOL_KEY
#undef VELMORANT_CACHED_BOOL_KEY
#undef VELMORANT_INT_KEY
#undef VELMORANT_TEXT_KEY

double SettingsCommon::getLastUpdateCheck() const { return getFloat(u"LastUpdateCheck", 0.0); }

// A second call on the same day finds the same number and does not mark the section as changed.
void SettingsCommon::setLastUpdateCheck() { setFloat(u"LastUpdateCheck", DayNumber::fromDate(QDate::currentDate())); }

qint32 SettingsCommon::getDarkMode() const { return getInteger(u"DarkMode"); }

void SettingsCommon::setDarkMode(qint32 mode)
{
    // Without this test a call with the mode already in use would run hideAll() and set the theme
    // again.
    if (mode == getDarkMode())
        return;
    setInt(u"DarkMode", mode);
    applyDarkMode(ui, mode);
}

// Gives 0 for an index outside the name table. The cast keeps the low 16 bits, so a stored 65537
// would come back as 1.
quint16 SettingsCommon::getHotKey(int index) const
{
    if (index < 0 || index >= hotKeyCount)
        return 0;
    return static_cast<quint16>(getInteger(hotKeyNames[index]));
}

// Leaves the change marks alone, so a new hot key by itself does not make a save pass write this
// section; a caller that wants it stored has to mark the section. An index out of range is
// ignored.
void SettingsCommon::setHotKey(int index, quint16 value)
{
    if (index >= 0 && index < hotKeyCount)
        setIntUnmarked(hotKeyNames[index], value);
}

bool SettingsCommon::load(SettingsStore *store)
{
    const bool result = SettingsBase::load(store);
    // Both have to be empty, so a program or parameter from the store is not overwritten. This has
    // to follow the base load, which clears the marks: a mail client found here marks the section
    // again, and the next save writes it. When none is found the texts stay empty and nothing is
    // marked.
    if (getProgramName().isEmpty() && getProgramParameter().isEmpty()) {
        QString program;
        QString parameters;
        getDefaultMailClient(program, parameters);
        setString(u"ProgramName", program);
        setString(u"ProgramParameter", parameters);
    }
    return result;
}

bool SettingsCommon::save(SettingsStore *store)
{
    if (!isExporting())
        return SettingsBase::save(store);
    // The portable edition keeps a web-mail address but no local program, and
    // finds its sound files beside itself.
    QHash<QString, QString> exportForms;
    // A parameter belongs to its program, so the two are blanked together. Only the texts in the
    // file are empty; the values in memory stay.
    if (!isWebAddress(getProgramName())) {
        exportForms.insert(QStringLiteral("ProgramName"), QString());
        exportForms.insert(QStringLiteral("ProgramParameter"), QString());
    }
    const QString sound = getSoundName();
    // Without a slash lastIndexOf() gives -1 and the slice starts at 0, so "ding.wav" stays whole,
    // while "/snd/ding.wav" becomes "ding.wav". An empty name stays empty.
    exportForms.insert(QStringLiteral("SoundName"), sound.sliced(sound.lastIndexOf(u'/') + 1));
    return saveWith(store, exportForms);
}

// The first element of the command is the program, and the rest is joined into one parameter text.
// Without a command both arguments keep what the caller put in them, which is why load() passes
// empty strings.
void SettingsCommon::getDefaultMailClient(QString &program, QString &parameters)
{
    const QStringList command = DefaultMailClient::command();
    if (command.isEmpty())
        return;
    program = command.first();
    parameters = CommandLine::join(command.mid(1));
}

// Mode 2 hands both themes over and leaves the choice to the user interface, 1 asks for the dark
// theme and 0 for the light one. Any other number sets no theme, though hideAll() has run by then.
void SettingsCommon::applyDarkMode(UiHooks &ui, qint32 mode)
{
    ui.hideAll();
    const QString dark = QStringLiteral("Windows10 Dark");
    const QString light = QStringLiteral("Windows");
    switch (mode) {
    case 2: ui.setAppropriateThemeMode(dark, light); break;
    case 1:
    case 0: ui.setSpecificThemeMode(mode == 1, dark, light); break;
    default: break;
    }
}

// Returns false when the system names no proxy, and then leaves host and port untouched. A server
// without a colon is taken whole as the host, with port 80.
bool SettingsCommon::getSystemProxy(QString &host, int &port)
{
    const QString server = SystemProxy::server();
    if (server.isEmpty())
        return false;
    // The last colon parts host and port: "cache:3128" gives "cache" and 3128.
    const qsizetype colon = server.lastIndexOf(u':');
    if (colon < 0) {
        host = server;
        port = 80;
        return true;
    }
    bool ok = false;
    const int number = QStringView(server).sliced(colon + 1).toInt(&ok, 10);
    if (ok && number >= 1) {
        host = server.first(colon);
        port = number;
    }
    return true;
}

// ProxyType picks the case: 0 is no proxy, 1 the system's, 2 the HTTP proxy from the settings and
// 3 the SOCKS proxy. Each of these sets both proxies of the client, so that neither is left over
// from an earlier call. Any other number leaves the client as it is.
void SettingsCommon::applyHttpProxy(WebRequestProxyTarget &client) const
{
    switch (getProxyType()) {
    case 0: client.setHttpProxy(noHttpProxy); break;
    case 1: {
        QString host;
        int port = 0;
        // The system's proxy comes without a login, so user and password are passed empty.
        if (getSystemProxy(host, port))
            setHttpProxy(client, host, port, QString(), QString());
        else
            client.setHttpProxy(noHttpProxy);
        break;
    }
    case 2: setHttpProxy(client, getProxyName(), getProxyPort(), getProxyUsername(), getProxyPassword()); break;
    case 3:
        client.setHttpProxy(noHttpProxy);
        setSocksProxy(client, getSocksName(), getSocksPort(), getSocksUsername(), getSocksPassword());
        // Has to return here, because the statement after the switch would replace the SOCKS proxy
        // just set.
        return;
    default: return;
    }
    client.setSocksProxy(noSocksProxy);
}

// Follows the same four types as applyHttpProxy(), with a tunnel proxy in place of the HTTP one.
// Types 1 and 2 use it only when ProxyUseForQuerying is set; with the setting off, mail
// connections get no proxy even though web requests do.
void SettingsCommon::applyMailProxy(MailConnectionProxyTarget &socket) const
{
    switch (getProxyType()) {
    case 0: socket.setTunnelProxy(noHttpProxy); break;
    case 1: {
        QString host;
        int port = 0;
        // The setting is tested first, so the system is not asked for a proxy that would not be
        // used.
        if (getProxyUseForQuerying() && getSystemProxy(host, port))
            setTunnelProxy(socket, host, port, QString(), QString());
        else
            socket.setTunnelProxy(noHttpProxy);
        break;
    }
    case 2:
        if (getProxyUseForQuerying())
            setTunnelProxy(socket, getProxyName(), getProxyPort(), getProxyUsername(), getProxyPassword());
        else
            socket.setTunnelProxy(noHttpProxy);
        break;
    case 3:
        // Only the HTTP proxy depends on ProxyUseForQuerying ("Use HTTP proxy for querying servers").
        socket.setTunnelProxy(noHttpProxy);
        setSocksProxy(socket, getSocksName(), getSocksPort(), getSocksUsername(), getSocksPassword());
        return;
    default: return;
    }
    // Reached by types 0, 1 and 2, which use no SOCKS proxy.
    socket.setSocksProxy(noSocksProxy);
}

// Packs the values into a ProxyServer by position, so their order has to match its fields; the
// three helpers below do the same.
void SettingsCommon::setHttpProxy(WebRequestProxyTarget &client, const QString &host, int port, const QString &user,
                                  const QString &password)
{
    client.setHttpProxy(ProxyServer{host, port, user, password});
}

void SettingsCommon::setSocksProxy(WebRequestProxyTarget &client, const QString &host, int port, const QString &user,
                                   const QString &password)
{
    client.setSocksProxy(ProxyServer{host, port, user, password});
}

// The type of the first argument decides between this overload and the one for web requests.
void SettingsCommon::setSocksProxy(MailConnectionProxyTarget &socket, const QString &host, int port,
                                   const QString &user, const QString &password)
{
    socket.setSocksProxy(ProxyServer{host, port, user, password});
}

void SettingsCommon::setTunnelProxy(MailConnectionProxyTarget &socket, const QString &host, int port,
                                    const QString &user, const QString &password)
{
    socket.setTunnelProxy(ProxyServer{host, port, user, password});
}
