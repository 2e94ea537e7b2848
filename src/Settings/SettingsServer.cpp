/*
 * Moves the mail accounts between the account collection and numbered store sections. A load walks
 * the sections upward, has the installed AccountAccess create an account for each known type, and
 * fills it through that access and the account's own setters; a save walks the collection and
 * writes the same keys back. Both run the base class's pass first, then need a store, a
 * collection, an access and a cipher object, and return false when one is lacking. setServers
 * therefore has to come before either pass.
 */
#include "Settings/SettingsServer.h"

#include "Accounts/Servers.h"
#include "Platform/Stores/SettingsStore.h"
#include "Settings/Crypt.h"
#include "Settings/ProtocolAccountAccess.h"

#include <atomic>

namespace {

const ProtocolAccountAccess protocolAccess;
// Atomic because a save may run on the export's thread. Only the pointer is guarded: an installed
// access must outlive the passes that use it.
std::atomic<const AccountAccess *> installedAccess{&protocolAccess};

constexpr qint32 pop3Port = 110;
constexpr qint32 imapPort = 143;
constexpr qint32 white = 16777215;

// The portable edition keeps a web-mail address but no local program, and finds
// its sound files beside itself.
QString exportedProgramName(const QString &program)
{
    const bool webAddress =
        program.startsWith(QStringLiteral("http://")) || program.startsWith(QStringLiteral("https://"));
    return webAddress ? program : QString();
}

// Without a slash lastIndexOf gives -1, so the slice starts at 0 and keeps the whole name. In
// "sounds/ding.wav" the slash is at 6 and the slice from 7 is "ding.wav".
QString fileNameOf(const QString &path) { return path.sliced(path.lastIndexOf(u'/') + 1); }

} // namespace

SettingsServer::SettingsServer(Crypt *crypt) : SettingsBase(crypt) {}

void SettingsServer::setAccountAccess(const AccountAccess *access) { installedAccess.store(access); }

const AccountAccess *SettingsServer::accountAccess() { return installedAccess.load(); }

const AccountAccess *SettingsServer::protocolAccountAccess() { return &protocolAccess; }

QString SettingsServer::sectionName(int index) { return QStringLiteral("Server") + QString::number(index); }

bool SettingsServer::load(SettingsStore *store)
{
    const bool result = SettingsBase::load(store);
    // Fetched once, so that the whole pass works with the same access even if another is installed
    // meanwhile.
    const AccountAccess *access = accountAccess();
    if (!store || !servers || !access || !crypt)
        return false;
    for (int i = 0;; ++i) {
        const QString section = sectionName(i);
        // The list ends where the save erased the section past the last account. An
        // account whose description is empty is still an account: it and the ones
        // after it must not be dropped.
        if (!store->valueExists(section, QStringLiteral("Description")))
            break;
        const qint32 type = store->readInteger(section, QStringLiteral("Type"), 0);
        // Compared as plain numbers before the cast below, so loadAccount sees only the two known
        // types.
        if (type != qint32(AccountAccess::Type::Pop3) && type != qint32(AccountAccess::Type::Imap))
            continue;
        loadAccount(*store, *access, i, AccountAccess::Type(type));
    }
    return result;
}

void SettingsServer::loadAccount(SettingsStore &store, const AccountAccess &access, int index, AccountAccess::Type type)
{
    const QString section = sectionName(index);
    const auto readBool = [&](const char *key, bool fallback) {
        return store.readBool(section, QString::fromLatin1(key), fallback);
    };
    const auto readInt = [&](const char *key, qint32 fallback) {
        return store.readInteger(section, QString::fromLatin1(key), fallback);
    };
    const auto readText = [&](const char *key, const QString &fallback = QString()) {
        return store.readString(section, QString::fromLatin1(key), fallback);
    };

    const qint32 uniqueId = readInt("UniqueID", -1);
    // When the access creates nothing, the collection stays untouched and the load goes on with
    // the next section.
    std::unique_ptr<BasePropertyServer> created = access.create(type, uniqueId);
    if (!created)
        return;
    BasePropertyServer &server = *created;
    // The fallback for a section without a Port value follows the type alone: 110 for POP3, 143
    // for IMAP, whatever the security flags say.
    qint32 defaultPort = pop3Port;
    if (type == AccountAccess::Type::Pop3) {
        access.setApop(server, readBool("Auth", false));
    } else {
        AccountAccess::ImapOptions options;
        options.folder = readText("ImapFolder", QStringLiteral("INBOX"));
        options.hideSeen = readBool("ImapHideSeen", false);
        options.hideAgeDays = readInt("ImapHideAgeDays", 0);
        access.setImapOptions(server, options);
        defaultPort = imapPort;
    }
    // From here the unique_ptr no longer deletes the account. The lines below still write through
    // the reference, so the appended object has to stay alive until this method ends.
    servers->append(created.release());

    server.setMode(QueryMode(readInt("Active", 1)));
    AccountAccess::Login login;
    login.host = readText("Server");
    login.userName = readText("UserName");
    // The cipher chain makes the order of the decrypt calls matter: one call for each account, in
    // section order, matching the encrypt calls in saveAccount.
    login.password = crypt->decryptText(readText("PassWord"));
    access.setLogin(server, login);
    access.setPort(server, readInt("Port", defaultPort));
    server.setSyncReadStatus(readBool("SyncReadStatus", false));
    AccountAccess::Security security;
    security.implicitTls = readBool("SSL", false);
    security.startTls = readBool("TLS", false);
    security.tls12 = readBool("TLSV12", false);
    security.tls13 = readBool("TLSV13", false);
    security.acceptAnyCertificate = readBool("AlwaysAcceptSSL", false);
    access.setSecurity(server, security);
    const qint32 resumeInterval = readInt("ResumeInterval", 30);
    // Every resume interval below 1 is handed on as -1: 0 and -5 both become -1, while 30 stays
    // 30.
    server.setIntervals(readInt("Interval", 1), resumeInterval < 1 ? -1 : resumeInterval);
    server.setProgramName(readText("ProgramName"));
    server.setProgramParameter(readText("ProgramParameter"));
    server.setSoundName(readText("SoundName"));
    server.setDescription(readText("Description"));
    server.setCountdown(stagger ? index : 0);
    // The store holds signed 32-bit numbers, so a colour with the top bit set is written as a
    // negative one; this cast and the opposite one in saveAccount restore the same bits.
    server.setColor(quint32(readInt("Color", white)));
}

bool SettingsServer::save(SettingsStore *store)
{
    const bool result = SettingsBase::save(store);
    const AccountAccess *access = accountAccess();
    if (!store || !servers || !access || !crypt)
        return false;
    // The export walks the collection on its own thread while the main thread
    // may change it: an account gone meanwhile is simply not written.
    int index = 0;
    for (int i = 0; i < servers->count(); ++i) {
        const BasePropertyServer *server = servers->get(i);
        // The section number advances only for accounts that are written, which keeps the sections
        // free of gaps. If the second of three accounts has no known type, the other two become
        // Server0 and Server1.
        if (server && access->typeOf(*server))
            saveAccount(*store, *access, index++, *server);
    }
    // One erased section is enough to end the next load. When five accounts shrink to two, Server2
    // goes; Server3 and Server4 may remain but are not reached, and a list that grows again
    // overwrites them and erases the next one.
    store->eraseSection(sectionName(index));
    return result;
}

void SettingsServer::saveAccount(SettingsStore &store, const AccountAccess &access, int index,
                                 const BasePropertyServer &server)
{
    const QString section = sectionName(index);
    const auto writeBool = [&](const char *key, bool value) {
        store.writeBool(section, QString::fromLatin1(key), value);
    };
    const auto writeInt = [&](const char *key, qint32 value) {
        store.writeInteger(section, QString::fromLatin1(key), value);
    };
    const auto writeText = [&](const char *key, const QString &value) {
        store.writeString(section, QString::fromLatin1(key), value);
    };

    // Dereferenced without a test: save calls this method only after typeOf has given a type for
    // the account.
    if (*access.typeOf(server) == AccountAccess::Type::Imap) {
        const AccountAccess::ImapOptions options = access.imapOptions(server);
        writeInt("Type", qint32(AccountAccess::Type::Imap));
        writeText("ImapFolder", options.folder);
        writeBool("ImapHideSeen", options.hideSeen);
        writeInt("ImapHideAgeDays", options.hideAgeDays);
    } else {
        writeInt("Type", qint32(AccountAccess::Type::Pop3));
        writeBool("Auth", access.isApop(server));
    }
    const AccountAccess::Login login = access.login(server);
    writeInt("UniqueID", server.getUniqueId());
    writeInt("Active", qint32(server.getMode()));
    writeText("Description", server.getDescription());
    writeText("Server", login.host);
    writeInt("Port", access.port(server));
    writeBool("SyncReadStatus", server.getSyncReadStatus());
    const AccountAccess::Security security = access.security(server);
    writeBool("SSL", security.implicitTls);
    writeBool("TLS", security.startTls);
    writeBool("TLSV12", security.tls12);
    writeBool("TLSV13", security.tls13);
    writeBool("AlwaysAcceptSSL", security.acceptAnyCertificate);
    // Only the written values differ; the account is const here. The parameter is blanked even
    // when the program name is a web address and is kept.
    if (isExporting()) {
        writeText("ProgramName", exportedProgramName(server.getProgramName()));
        writeText("ProgramParameter", QString());
        writeText("SoundName", fileNameOf(server.getSoundName()));
    } else {
        writeText("ProgramName", server.getProgramName());
        writeText("ProgramParameter", server.getProgramParameter());
        writeText("SoundName", server.getSoundName());
    }
    writeInt("Interval", server.getInterval());
    writeInt("ResumeInterval", server.getResumeInterval());
    writeInt("Color", qint32(server.getColor()));
    writeText("UserName", login.userName);
    writeText("PassWord", crypt->encryptText(login.password));
}
