/*
 * Covers the common section of the settings: its keys and defaults, the cipher chain of the
 * passwords, exporting, hot keys, cached booleans, the dark mode and the choice of a proxy. Most
 * tests build a SettingsCommon object on the fixture's Settings object, which supplies the cipher,
 * and on a recording user interface, then save to or load from an ini file in a temporary folder.
 * Proxy decisions are checked by handing the section a target that records the calls it gets. The
 * environment variables for proxies are process-wide, so the fixture clears them around each test.
 * The last test reads and writes the section from several threads at once.
 */
#include "Settings/SettingsCommon.h"

#include "Platform/Stores/MemIniFile.h"
#include "Settings/Settings.h"
#include "Settings/SettingsEntry.h"
#include "Settings/UiHooks.h"
#include "support/XdgFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The user interface the sections are given: a font size of its own, and a
// record of the theme calls.
class ThemeRecorder : public NoUi
{
public:
    // Comes back as the default of FontSize in the table below, which shows that the section asks
    // the user interface for it.
    int defaultFontSize() override { return 11; }
    void hideAll() override { calls.append("hideAll"); }
    void setAppropriateThemeMode(const QString &dark, const QString &light) override
    {
        calls.append("appropriate " + dark + "|" + light);
    }
    void setSpecificThemeMode(bool dark, const QString &darkStyle, const QString &lightStyle) override
    {
        // The flag appears as 1 or 0 in the recorded text.
        calls.append(QString("specific %1 ").arg(dark) + darkStyle + "|" + lightStyle);
    }

    // One list for all calls, so that their order is checked too.
    QStringList calls;
};

// Both spellings are listed, because the proxy search reads lower and upper case names and either
// could be set on the machine running the tests.
const char *const proxyVariables[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY",
                                      "all_proxy",   "ALL_PROXY",   "no_proxy",   "NO_PROXY"};

// Sections built on the same Settings object share its cipher. A test that writes passwords and
// goes on to another pass must therefore call reset in between.
class SettingsCommonTest : public ::testing::Test
{
protected:
    SettingsCommonTest()
    {
        for (const char *name : proxyVariables)
            qunsetenv(name);
    }
    ~SettingsCommonTest() override
    {
        // Cleared again so that variables set by a test do not reach the next one.
        for (const char *name : proxyVariables)
            qunsetenv(name);
    }

    QString iniPath(const QString &name = "velmorant.ini") const { return folder.filePath(name); }

    XdgFixture xdg; // no mail client unless a test installs one
    QTemporaryDir folder;
    Settings settings; // the crypt
    ThemeRecorder ui;
};

// The overloads bring each getter's result into the form used in the ini file, with 1 and 0 for
// booleans, so one text in the table serves for the stored value and for the getter.
QString text(bool value) { return value ? "1" : "0"; }
QString text(qint32 value) { return QString::number(value); }
QString text(const QString &value) { return value; }
QString text(double value) { return QString::number(value); }

using Getter = QString (*)(const SettingsCommon &);
// A lambda without captures converts to a plain function pointer, which lets the table below be a
// simple array.
#define GET(expression) [](const SettingsCommon &c) { return text(c.expression); }

// One row per key. A null "stored" skips the comparison with the file, a null "getter" the one
// with the object.
struct Default
{
    const char *key;
    const char *stored; // in a new ini file
    Getter getter;      // null for the keys without one
};

// All keys in registration order, with their defaults.
const Default defaults[] = {
    {"ShowDialog", "0", GET(getShowDialog())},
    {"AlwaysOnTop", "0", GET(getAlwaysOnTop())},
    {"ShowVelmorant", "0", GET(getShowVelmorant())},
    {"ShowBalloonTips", "1", GET(getShowBalloonTips())},
    {"ShowDetails", "0", GET(getShowDetails())},
    {"PlaySpeaker", "0", GET(getPlaySpeaker())},
    {"FlashLED", "0", GET(getFlashLED())},
    {"PlaySound", "0", GET(getPlaySound())},
    {"SoundName", "", GET(getSoundName())},
    {"RunProgram", "0", GET(getRunProgram())},
    {"ProgramName", "", GET(getProgramName())},
    {"ProgramParameter", "", GET(getProgramParameter())},
    {"SpamNoNotification", "0", GET(getSpamNoNotification())},
    {"DeactivateNotifyOnClose", "1", GET(getDeactivateNotifyOnClose())},
    {"DeactivateNotifyOnEMailStart", "1", GET(getDeactivateNotifyOnEMailStart())},
    {"ShowVelmorantWindowOnStartup", "0", GET(getShowVelmorantWindowOnStartup())},
    {"DoubleClick", "1", GET(getDoubleClick())},
    {"MessageLines", "1000", GET(getMessageLines())},
    {"MessageKB", "10", GET(getMessageKB())},
    {"FontName", "Consolas", GET(getFontName())},
    {"FontSize", "11", GET(getFontSize())},
    {"AutoQueryOnMessageDelete", "1", GET(getAutoQueryOnMessageDelete())},
    {"ConfirmDeletion", "1", GET(getConfirmDeletion())},
    {"MailsRead", "0", GET(getMailsRead())},
    {"StartDelay", "0", GET(getStartDelay())},
    {"SpamChangeSubject", "1", GET(getSpamChangeSubject())},
    {"ProxyType", "1", GET(getProxyType())},
    {"ProxyName", "", GET(getProxyName())},
    {"ProxyPort", "8080", GET(getProxyPort())},
    {"ProxyUsername", "", GET(getProxyUsername())},
    {"ProxyPassword", "BF01", GET(getProxyPassword())},
    {"ProxyUseForQuerying", "0", GET(getProxyUseForQuerying())},
    {"SocksName", "", GET(getSocksName())},
    {"SocksPort", "1080", GET(getSocksPort())},
    {"SocksUsername", "", GET(getSocksUsername())},
    {"SocksPassword", "BF01", GET(getSocksPassword())},
    {"UpdateAutoCheck", "0", GET(getUpdateAutoCheck())},
    {"LastUpdateCheck", nullptr, GET(getLastUpdateCheck())}, // a date text of 30 December 1899
    {"TrayLeftClick", "2", GET(getTrayLeftClick())},
    {"TrayDoubleClick", "0", GET(getTrayDoubleClick())},
    {"TrayBalloonClick", "0", GET(getTrayBalloonClick())},
    {"TrayIconHighRes", "0", GET(getTrayIconHighRes())},
    {"TrayIconShowQuerySymbol", "1", GET(getTrayIconShowQuerySymbol())},
    {"Language", "", GET(getLanguage())},
    {"SpamCheck", "0", GET(getSpamCheck())},
    {"CloseOnEMailStart", "0", GET(getCloseOnEMailStart())},
    {"SuppressNotifications", "0", GET(getSuppressNotifications())},
    {"TranslationError", "0", GET(getTranslationError())},
    {"HotKeyStartEMailProgram", "0", GET(getHotKey(0))},
    {"HotKeyOpenVelmorantWindow", "0", GET(getHotKey(1))},
    {"HotKeyOpenPreviewWindow", "0", GET(getHotKey(2))},
    {"HotKeyQueryAll", "0", GET(getHotKey(3))},
    {"HotKeyQueryAutomatic", "0", GET(getHotKey(4))},
    {"HotKeyQueryManual", "0", GET(getHotKey(5))},
    {"BugReportName", "", nullptr},
    {"BugReportEMail", "", nullptr},
    {"DarkMode", "2", GET(getDarkMode())},
};

// Returns the part before the first equals sign of each line, in file order. Section headings have
// no such sign and drop out. The sections are not told apart, so the file should hold only one.
QStringList settingsKeysInFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QStringList keys;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.contains('='))
            keys.append(QString::fromUtf8(line.left(line.indexOf('='))));
    return keys;
}

// The comparison covers the kind and all fields of the proxy, so whole lists of calls can be
// compared at once.
struct Call
{
    QString kind;
    ProxyServer proxy;
    bool operator==(const Call &) const = default;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same namespace as Call. Without it a failed comparison would print only raw bytes.
void PrintTo(const Call &call, std::ostream *out)
{
    *out << call.kind.toStdString() << "(" << call.proxy.host.toStdString() << ":" << call.proxy.port << " "
         << call.proxy.user.toStdString() << "/" << call.proxy.password.toStdString() << ")";
}

// Serves as target for web requests and for mail connections alike. The kind tells an HTTP proxy
// from a tunnel, while the SOCKS calls of both sides are recorded under the same name.
class RecordingTarget : public WebRequestProxyTarget, public MailConnectionProxyTarget
{
public:
    void setHttpProxy(const ProxyServer &proxy) override { calls.push_back({"http", proxy}); }
    void setSocksProxy(const ProxyServer &proxy) override { calls.push_back({"socks", proxy}); }
    void setTunnelProxy(const ProxyServer &proxy) override { calls.push_back({"tunnel", proxy}); }
    std::vector<Call> calls;
};

} // namespace

TEST_F(SettingsCommonTest, AllKeysWithTheirDefaultsInRegistrationOrder)
{
    SettingsCommon common(&settings, ui);
    EXPECT_EQ(common.getSection(), "Settings");
    EXPECT_TRUE(common.hasCrypt());
    MemIniFile ini(iniPath());
    EXPECT_TRUE(common.save(&ini));
    // Reading through the store works without this, but settingsKeysInFile opens the file itself
    // and needs it on disk.
    ini.updateFile();

    QStringList expectedOrder;
    for (const Default &d : defaults) {
        expectedOrder.append(d.key);
        // The marker makes a key that was not written differ from one stored as an empty text.
        const QString stored = ini.readString("Settings", d.key, "<missing>");
        if (d.stored) {
            EXPECT_EQ(stored, d.stored) << d.key;
        }
        if (d.getter) {
            // Enciphered defaults read as plain empty texts; the date as its day number 0.
            const QString value = !d.stored ? "0" : QByteArray(d.stored) == "BF01" ? "" : d.stored;
            EXPECT_EQ(d.getter(common), value) << d.key;
        }
    }
    // Compares the whole list, so a key too many, a missing one or a changed order fails, even
    // where each value is right.
    EXPECT_EQ(settingsKeysInFile(iniPath()), expectedOrder);

    // Starts at -1 so that a parser that leaves the variable alone is not mistaken for the
    // expected day 0.
    double day = -1;
    EXPECT_TRUE(SettingsDateText::parse(ini.readString("Settings", "LastUpdateCheck", ""), day));
    EXPECT_EQ(day, 0.0);
}

TEST_F(SettingsCommonTest, ValuesSurviveASaveAndALoad)
{
    SettingsCommon common(&settings, ui);
    common.setShowDialog(true);
    common.setMessageKB(64);
    common.setLanguage("de");
    // The password holds a letter outside ASCII, so the cipher must keep more than plain 7-bit
    // text.
    common.setProxyPassword(QString::fromUtf16(u"pr\u00F6xy"));
    common.setSocksPassword("socks");
    common.setLastUpdateCheck();
    MemIniFile ini(iniPath());
    common.save(&ini);
    // Ends the writing pass. The reader below has a cipher of its own that starts from the
    // beginning, as the written chain did.
    settings.reset();

    Settings other;
    SettingsCommon reader(&other, ui);
    reader.load(&ini);
    EXPECT_TRUE(reader.getShowDialog());
    EXPECT_EQ(reader.getMessageKB(), 64);
    EXPECT_EQ(reader.getLanguage(), "de");
    EXPECT_EQ(reader.getProxyPassword(), QString::fromUtf16(u"pr\u00F6xy"));
    EXPECT_EQ(reader.getSocksPassword(), "socks");
    // Dates are counted in days from 30 December 1899, so 1 January 1900 would be day 2.
    EXPECT_EQ(reader.getLastUpdateCheck(), static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
}

// The cipher chain of a whole pass: the two proxy passwords, then the account
// passwords in account order.
TEST_F(SettingsCommonTest, APassIsOneChainReadBackInOrderAndRepeatedByTheNextPass)
{
    // The same password stands twice in a row to show the chaining, and the empty one covers the
    // text without content.
    const QStringList accounts{"first", "same", "same", ""};
    const auto writePass = [&](const QString &path) {
        SettingsCommon *common = settings.getCommon();
        common->setProxyPassword("proxy-secret");
        common->setSocksPassword("proxy-secret");
        // In the second pass the setters bring the values already held, so the section is marked
        // by hand to be written again.
        common->setModified(true);
        MemIniFile store(path);
        common->save(&store);
        for (int i = 0; i < accounts.size(); ++i)
            store.writeString(QStringLiteral("Server%1").arg(i), "PassWord", settings.encryptText(accounts[i]));
        // Puts the cipher back to its start. Without it the second pass would go on with the chain
        // of the first, and the two files would differ.
        settings.reset();
        store.updateFile();
    };
    writePass(iniPath("first.ini"));
    writePass(iniPath("second.ini"));

    const MemIniFile first(iniPath("first.ini"));
    const MemIniFile second(iniPath("second.ini"));
    // The plain texts are equal here and in the next line, but the cipher text also depends on
    // what was enciphered before.
    EXPECT_NE(first.readString("Settings", "ProxyPassword", ""), first.readString("Settings", "SocksPassword", ""));
    EXPECT_NE(first.readString("Server1", "PassWord", ""), first.readString("Server2", "PassWord", ""));
    // An empty password gives the same fixed text as in the table of defaults, even at the end of
    // a chain.
    EXPECT_EQ(first.readString("Server3", "PassWord", ""), "BF01");
    // Runs over all pairs of section and key. Pairs that do not exist read as empty on both sides
    // and add nothing; those that do exist must match between the passes.
    for (const char *section : {"Settings", "Server0", "Server1", "Server2"})
        for (const char *key : {"ProxyPassword", "SocksPassword", "PassWord"})
            EXPECT_EQ(first.readString(section, key, ""), second.readString(section, key, ""));

    Settings reader;
    // Loading takes a store that is not const. It deciphers the two proxy passwords and so brings
    // the chain to the point where the first account password was written; the accounts must
    // follow in their old order.
    reader.getCommon()->load(const_cast<MemIniFile *>(&first));
    EXPECT_EQ(reader.getCommon()->getProxyPassword(), "proxy-secret");
    EXPECT_EQ(reader.getCommon()->getSocksPassword(), "proxy-secret");
    for (int i = 0; i < accounts.size(); ++i)
        EXPECT_EQ(reader.decryptText(first.readString(QStringLiteral("Server%1").arg(i), "PassWord", "")), accounts[i]);
}

TEST_F(SettingsCommonTest, TheDefaultMailClientFillsAnEmptyProgram)
{
    // Names mail.desktop as the handler for mailto links; its Exec line then supplies the program
    // and its parameters.
    xdg.write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=mail.desktop\n");
    xdg.write("usr-share/applications/mail.desktop",
              "[Desktop Entry]\nExec=\"/opt/mail client/mail\" -compose \"a b\" %u\n");

    struct Case
    {
        const char *name;
        QString storedProgram;
        QString storedParameter;
        QString program;
        QString parameter;
        bool modified;
    };
    // The client is filled in only if both the program and its parameters are empty; a parameter
    // alone already prevents it. From the Exec line the program loses its quotes, the parameters
    // keep theirs, and the placeholder %u is dropped. Filling in marks the section as modified, so
    // the found client gets saved.
    const Case cases[] = {
        {"nothing configured", "", "", "/opt/mail client/mail", "-compose \"a b\"", true},
        {"a program", "/usr/bin/other", "", "/usr/bin/other", "", false},
        {"parameters only", "", "--x", "", "--x", false},
    };
    for (const Case &c : cases) {
        MemIniFile ini(iniPath(QString::fromLatin1(c.name) + ".ini"));
        // An empty value is not written at all, so these cases load from a file without the key.
        if (!c.storedProgram.isEmpty())
            ini.writeString("Settings", "ProgramName", c.storedProgram);
        if (!c.storedParameter.isEmpty())
            ini.writeString("Settings", "ProgramParameter", c.storedParameter);
        SettingsCommon common(&settings, ui);
        EXPECT_TRUE(common.load(&ini));
        EXPECT_EQ(common.getProgramName(), c.program) << c.name;
        EXPECT_EQ(common.getProgramParameter(), c.parameter) << c.name;
        EXPECT_EQ(common.isModified(), c.modified) << c.name;
    }

    QString program = "kept";
    QString parameters = "kept";
    // From here on a fresh fixture without a mail client applies. The search finds nothing and
    // must leave both texts as they were, not empty them.
    XdgFixture empty;
    SettingsCommon::getDefaultMailClient(program, parameters);
    EXPECT_EQ(program, "kept");
    EXPECT_EQ(parameters, "kept");
}

TEST_F(SettingsCommonTest, ExportWritesThePortableFormsAndChangesNothingInMemory)
{
    struct Case
    {
        QString program;
        QString exportedProgram;
        QString exportedParameter;
    };
    // A web address works on any machine and is exported with its parameters. A path to a local
    // program is dropped, and its parameters with it. The comparison respects case, so the address
    // in capitals is treated like a local program.
    const Case cases[] = {
        {"https://mail.example/inbox", "https://mail.example/inbox", "--new-window"},
        {"http://webmail.example", "http://webmail.example", "--new-window"},
        {"/usr/bin/thunderbird", "", ""},
        {"HTTPS://MAIL.EXAMPLE", "", ""},
    };
    for (const Case &c : cases) {
        SettingsCommon common(&settings, ui);
        common.setProgramName(c.program);
        common.setProgramParameter("--new-window");
        common.setSoundName("/home/user/sounds/new mail.wav");
        // Affects only what save writes; the getters below still return the full values.
        common.setExporting(true);
        MemIniFile ini(iniPath());
        EXPECT_TRUE(common.save(&ini));
        EXPECT_EQ(ini.readString("Settings", "ProgramName", "-"), c.exportedProgram) << c.program.toStdString();
        EXPECT_EQ(ini.readString("Settings", "ProgramParameter", "-"), c.exportedParameter);
        EXPECT_EQ(ini.readString("Settings", "SoundName", "-"), "new mail.wav");
        EXPECT_EQ(common.getProgramName(), c.program);
        EXPECT_EQ(common.getProgramParameter(), "--new-window");
        EXPECT_EQ(common.getSoundName(), "/home/user/sounds/new mail.wav");
        EXPECT_TRUE(common.isModified()) << "an export file is no save: the change marks stay";

        // With the mode switched off, the same object writes the full path to the same store
        // again, so exporting has left no lasting trace.
        common.setExporting(false);
        common.save(&ini);
        EXPECT_EQ(ini.readString("Settings", "SoundName", "-"), "/home/user/sounds/new mail.wav");
    }
}

TEST_F(SettingsCommonTest, HotKeysByIndex)
{
    SettingsCommon common(&settings, ui);
    common.setHotKey(2, 0xC041);
    // Valid indexes run from 0 to 5. Writing to 6 or -1 is ignored, and reading there gives 0.
    common.setHotKey(6, 1);
    common.setHotKey(-1, 1);
    EXPECT_FALSE(common.isModified()) << "the registration stores what it registered";
    EXPECT_EQ(common.getHotKey(2), 0xC041);
    EXPECT_EQ(common.getHotKey(6), 0);
    EXPECT_EQ(common.getHotKey(-1), 0);
    MemIniFile ini(iniPath());
    common.save(&ini);
    // The value 0xC041 is 49217 without a sign; extending it as a signed 16-bit number would have
    // stored -16319.
    EXPECT_EQ(ini.readString("Settings", "HotKeyOpenPreviewWindow", ""), "49217") << "zero-extended";
    // Too large for 16 bits: of 0x12345 only the lower part 0x2345 is left after loading.
    ini.writeInteger("Settings", "HotKeyQueryManual", 0x12345);
    common.load(&ini);
    EXPECT_EQ(common.getHotKey(5), 0x2345) << "cut to 16 bits";
}

TEST_F(SettingsCommonTest, CachedBooleansReadTheirEntryOnceUntilTheirSetterRuns)
{
    SettingsCommon common(&settings, ui);
    // This first read fills the cache, so the direct change of the entry in the next line stays
    // invisible.
    EXPECT_FALSE(common.getSpamCheck());
    common.findEntry(u"SpamCheck")->intValue = 1; // behind the cache's back
    EXPECT_FALSE(common.getSpamCheck());
    // The setter compares with the entry and not with the cached value. The caller saw false
    // already, yet the entry held 1, so this counts as a change.
    common.setSpamCheck(false); // the entry holds 1: a change
    EXPECT_TRUE(common.isModified());
    EXPECT_FALSE(common.getSpamCheck());

    common.setModified(false);
    // Read once to fill the cache with true. The entry is then set to 0 directly, and only the
    // setter makes the getter look at it again.
    EXPECT_TRUE(common.getSpamChangeSubject());
    common.findEntry(u"SpamChangeSubject")->intValue = 0;
    common.setSpamChangeSubject(false); // equal to the entry: not marked, cache cleared
    EXPECT_FALSE(common.isModified());
    EXPECT_FALSE(common.getSpamChangeSubject());

    MemIniFile ini(iniPath());
    ini.writeString("Settings", "MailsRead", "1");
    // Needed before the load: without this read the cache would be empty, and the getter would
    // pick up the loaded 1.
    EXPECT_FALSE(common.getMailsRead());
    common.load(&ini);
    EXPECT_FALSE(common.getMailsRead()) << "a load does not touch the caches";
    // The loaded entry already holds 1, so the setter changes no value, but it clears the cache
    // and the next read gives true.
    common.setMailsRead(true);
    EXPECT_TRUE(common.getMailsRead());
}

TEST_F(SettingsCommonTest, DarkModeHidesTheWindowsAndAppliesTheStyle)
{
    QStringList &calls = ui.calls;
    SettingsCommon common(&settings, ui);
    // The modes are applied one after the other to the same object, so each row starts from the
    // mode of the row before. The first one equals the default 2 and therefore causes no call.
    // Mode 1 asks for the dark style, 0 for the light one, and 2 leaves the choice to the system.
    // An unknown mode such as 5 is stored and hides the windows, but sets no style.
    const std::pair<qint32, QStringList> cases[] = {
        {2, {}}, // the current value: nothing
        {1, {"hideAll", "specific 1 Windows10 Dark|Windows"}},
        {0, {"hideAll", "specific 0 Windows10 Dark|Windows"}},
        {2, {"hideAll", "appropriate Windows10 Dark|Windows"}},
        {5, {"hideAll"}},
    };
    for (const auto &[mode, expected] : cases) {
        calls.clear();
        common.setDarkMode(mode);
        EXPECT_EQ(calls, expected) << mode;
        EXPECT_EQ(common.getDarkMode(), mode);
    }
    EXPECT_NO_THROW(SettingsCommon::applyDarkMode(NoUi::shared(), 1)) << "no user interface";
}

TEST_F(SettingsCommonTest, TheSystemProxyFromTheEnvironment)
{
    struct Case
    {
        std::vector<std::pair<const char *, const char *>> environment;
        bool found;
        QString host;
        int port;
    };
    // A variable for https wins over one for http, and all_proxy is accepted as well. Scheme,
    // credentials and a trailing slash are cut off, and a missing port becomes 80. The port
    // follows the last colon, so "a:b:8080" has the host "a:b". A SOCKS address is passed over in
    // favour of the next variable. An unusable port still counts as found, but gives an empty host
    // and port 0. In no_proxy only the star turns the proxy off here.
    const Case cases[] = {
        {{}, false, "", 0},
        {{{"http_proxy", "http://proxy.example:3128/"}}, true, "proxy.example", 3128},
        {{{"HTTPS_PROXY", "proxy.example"}}, true, "proxy.example", 80},
        {{{"https_proxy", "secure:8443"}, {"http_proxy", "plain:3128"}}, true, "secure", 8443},
        {{{"all_proxy", "http://user:pw@any:8000"}}, true, "any", 8000},
        {{{"https_proxy", "socks5://s:1080"}, {"http_proxy", "h:3128"}}, true, "h", 3128},
        {{{"http_proxy", "a:b:8080"}}, true, "a:b", 8080},
        {{{"http_proxy", "proxy.example:0"}}, true, "", 0},
        {{{"http_proxy", "proxy.example:port"}}, true, "", 0},
        {{{"http_proxy", "proxy.example:3128"}, {"no_proxy", "*"}}, false, "", 0},
        {{{"http_proxy", "proxy.example:3128"}, {"no_proxy", "localhost"}}, true, "proxy.example", 3128},
    };
    for (const Case &c : cases) {
        // Without clearing all names, a variable of an earlier row would still decide the result
        // of a later one.
        for (const char *name : proxyVariables)
            qunsetenv(name);
        for (const auto &[name, value] : c.environment)
            qputenv(name, value);
        QString host;
        int port = 0;
        EXPECT_EQ(SettingsCommon::getSystemProxy(host, port), c.found)
            << (c.environment.empty() ? "" : c.environment.front().second);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
    }
}

TEST_F(SettingsCommonTest, ProxyMatrixForWebRequestsAndMailConnections)
{
    // The way to say "no proxy" is an empty host with the default port, even though other ports
    // are configured below. Passing it on clears a proxy that the target may have had before.
    const ProxyServer noHttp{"", 8080, "", ""};
    const ProxyServer noSocks{"", 1080, "", ""};
    const ProxyServer http{"http.example", 3128, "hu", "hp"};
    const ProxyServer socks{"socks.example", 1081, "su", "sp"};
    const ProxyServer system{"system.example", 8888, "", ""};
    struct Case
    {
        // In the rows below 0 stands for no proxy, 1 for the one of the system, 2 for the HTTP
        // proxy of the settings and 3 for the SOCKS proxy.
        qint32 type;
        bool useForQuerying;
        const char *systemProxy; // http_proxy, or null
        std::vector<Call> web;
        std::vector<Call> mail;
    };
    // Web requests use the chosen proxy in any case. Mail connections get an HTTP proxy as a
    // tunnel only if useForQuerying is set, but the SOCKS proxy regardless of it. The unusable
    // system proxy "system.example:0" is handed on as an empty host with port 0, not replaced by
    // the default port. An unknown type makes no call at all, so the target keeps what it had.
    const Case cases[] = {
        {0,
         true,
         "system.example:8888",
         {{"http", noHttp}, {"socks", noSocks}},
         {{"tunnel", noHttp}, {"socks", noSocks}}},
        {1,
         false,
         "system.example:8888",
         {{"http", system}, {"socks", noSocks}},
         {{"tunnel", noHttp}, {"socks", noSocks}}},
        {1,
         true,
         "system.example:8888",
         {{"http", system}, {"socks", noSocks}},
         {{"tunnel", system}, {"socks", noSocks}}},
        {1, true, nullptr, {{"http", noHttp}, {"socks", noSocks}}, {{"tunnel", noHttp}, {"socks", noSocks}}},
        {1,
         true,
         "system.example:0",
         {{"http", {"", 0, "", ""}}, {"socks", noSocks}},
         {{"tunnel", {"", 0, "", ""}}, {"socks", noSocks}}},
        {2, false, nullptr, {{"http", http}, {"socks", noSocks}}, {{"tunnel", noHttp}, {"socks", noSocks}}},
        {2, true, nullptr, {{"http", http}, {"socks", noSocks}}, {{"tunnel", http}, {"socks", noSocks}}},
        {3, false, nullptr, {{"http", noHttp}, {"socks", socks}}, {{"tunnel", noHttp}, {"socks", socks}}},
        {3, true, nullptr, {{"http", noHttp}, {"socks", socks}}, {{"tunnel", noHttp}, {"socks", socks}}},
        {5, true, "system.example:8888", {}, {}},
        {-1, false, nullptr, {}, {}},
    };
    SettingsCommon common(&settings, ui);
    // Both proxies stay configured for all rows, which shows that the type alone selects one and
    // that the other is switched off explicitly.
    common.setProxyName(http.host);
    common.setProxyPort(http.port);
    common.setProxyUsername(http.user);
    common.setProxyPassword(http.password);
    common.setSocksName(socks.host);
    common.setSocksPort(socks.port);
    common.setSocksUsername(socks.user);
    common.setSocksPassword(socks.password);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " useForQuerying " << c.useForQuerying << " system "
                                        << (c.systemProxy ? c.systemProxy : "none"));
        // The fixture has removed the other variables, so this one alone decides what the system
        // proxy is.
        qunsetenv("http_proxy");
        if (c.systemProxy)
            qputenv("http_proxy", c.systemProxy);
        common.setProxyType(c.type);
        common.setProxyUseForQuerying(c.useForQuerying);
        // A new target for each direction, so that calls from other rows are not mixed in.
        RecordingTarget web;
        common.applyHttpProxy(web);
        EXPECT_EQ(web.calls, c.web);
        RecordingTarget mail;
        common.applyMailProxy(mail);
        EXPECT_EQ(mail.calls, c.mail);
    }
}

// Worker threads read the proxy and message settings while the main thread changes them.
TEST_F(SettingsCommonTest, WorkerThreadsReadWhileTheMainThreadWrites)
{
    SettingsCommon common(&settings, ui);
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                const QString name = common.getProxyName();
                // A reader may see the empty default or any name the writer has set, but always a
                // whole one. The expectation would fail on a text read while it was being
                // replaced.
                EXPECT_TRUE(name.isEmpty() || name.startsWith("proxy-"));
                (void)common.getMessageLines();
                (void)common.getSpamCheck();
                RecordingTarget target;
                common.applyMailProxy(target);
            }
        });
    // The type runs through 0 to 3, so the readers meet each known way of choosing a proxy while
    // name, line count and the cached boolean change beside it.
    for (int i = 0; i < 2000; ++i) {
        common.setProxyName(QStringLiteral("proxy-%1").arg(i));
        common.setMessageLines(i);
        common.setSpamCheck(i % 2);
        common.setProxyType(i % 4);
    }
    // Must be set before joining, since the readers loop until they see it. Joining then ends them
    // before the section they refer to is destroyed.
    stop = true;
    for (auto &reader : readers)
        reader.join();
}
