/*
 * Builds mail caches and settings on disk for tests by driving the program's own classes.
 * writeMail() turns one CachedMail into a Mail of the given account and has MailStore save it.
 * writeStartup() creates the accounts, sends the generated mails through writeMail() for the first
 * one, copies the resulting files to the other accounts and saves the settings last. A failed
 * write ends the run with an exception, and files written up to then stay on disk.
 */
#include "support/CacheTree.h"

#include "Mail/CacheFiles.h"
#include "Mail/Mail.h"
#include "Accounts/MailList.h"
#include "Accounts/MailStore.h"
#include "Accounts/ImapServer.h"
#include "Accounts/Servers.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsBase.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <stdexcept>
#include <vector>

namespace CacheTree {

void writeMail(const QString &dataFolder, BasePropertyServer &account, const CachedMail &cached)
{
    // The pointer owns the new mail until the function ends, so save() is only lent it and a throw
    // frees it too.
    std::unique_ptr<Mail> mail(account.getMailList().createMail());
    mail->setUid(cached.uid);
    // A size of -1 with a 300 byte message stores 300, while a size of 0 is kept as given.
    mail->setSize(cached.size >= 0 ? cached.size : cached.message.size());
    if (cached.number != 0)
        mail->setNumber(cached.number);
    mail->setReceivedDate(cached.receivedDate);
    mail->setRead(cached.read);
    mail->getSource().setText(cached.message);
    if (!MailStore::save(dataFolder, mail.get()))
        throw std::runtime_error("cannot write the mail cache");
}

namespace {

void copyFiles(const QString &from, const QString &to)
{
    const QDir written(from);
    if (!CacheFiles::makeFolders(to))
        throw std::runtime_error("cannot make an account folder");
    // Takes plain files directly in the folder; subfolders are not followed.
    for (const QString &name : written.entryList(QDir::Files)) {
        QFile file(written.filePath(name));
        if (!file.open(QIODevice::ReadOnly) || !CacheFiles::writeAtomically(QDir(to).filePath(name), file.readAll()))
            throw std::runtime_error("cannot copy the mail cache");
    }
}

} // namespace

void writeStartup(int accountCount, int mailCount, const std::function<CachedMail(int index)> &mail)
{
    GlobalSettings settings(false);
    std::vector<ImapServer *> accounts;
    for (int a = 0; a < accountCount; ++a) {
        auto *account = new ImapServer(a + 1, nullptr, nullptr);
        account->setDescription(QStringLiteral("Account %1").arg(a + 1));
        account->setLogin(QStringLiteral("127.0.0.1"), QStringLiteral("user"), QStringLiteral("secret"));
        account->setPort(1);
        account->setMode(QueryMode::Manual);
        settings.getServers()->append(account);
        accounts.push_back(account);
    }
    const QString dataFolder = MailStore::getDataFolder();
    // Without accounts mail() is not called at all, but the settings are still saved.
    if (!accounts.empty()) {
        for (int i = 0; i < mailCount; ++i)
            writeMail(dataFolder, *accounts.front(), mail(i));
        const QString first = MailStore::getServerFolder(dataFolder, accounts.front());
        // Starts at 1 because account 0 holds the originals, so mail(i) runs once per mail however
        // many accounts there are.
        for (std::size_t a = 1; a < accounts.size(); ++a)
            copyFiles(first, MailStore::getServerFolder(dataFolder, accounts[a]));
    }
    settings.getSection(Settings::ServerSection)->setModified(true);
    if (!settings.save())
        throw std::runtime_error(settings.getLastError().toStdString());
}

} // namespace CacheTree
