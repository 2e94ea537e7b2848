/*
 * Builds mails from one fixed message and reads back what tests need to compare: the lines of a
 * mail, the mode of a path, the listing of a folder and the results of a start-up load. The mails
 * come from the account's list object but are not entered in it, so the caller owns them.
 */
#pragma once

#include "Mail/Mail.h"
#include "Accounts/MailStore.h"
#include "Accounts/MailList.h"
#include "Accounts/BasePropertyServer.h"
#include "Platform/ByteText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

#include <sys/stat.h>

// GoogleTest finds this overload by argument lookup and prints a string as readable text when a
// comparison fails.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

inline const QByteArray &lunchMessage()
{
    static const QByteArray message = "From: Anna <anna@example.org>\r\n"
                                      "To: bob@example.org\r\n"
                                      "Subject: Lunch\r\n"
                                      "Date: Tue, 1 Aug 2023 10:00:00 +0200\r\n"
                                      "\r\n"
                                      "Shall we meet at noon?\r\n"
                                      "Caf\xE9 Central.\r\n";
    return message;
}

// A mail of the account that is not in its list; the test owns it.
inline std::unique_ptr<Mail> makeMail(BasePropertyServer &account, const QString &uid,
                                      QByteArrayView message = lunchMessage())
{
    std::unique_ptr<Mail> mail(account.getMailList().createMail());
    mail->setUid(uid);
    mail->getSource().setText(message.toByteArray());
    return mail;
}

template <typename Line>
QList<Line> linesOf(LineStore<Line> &lines)
{
    QList<Line> list;
    lines.copyTo(list);
    return list;
}

// A path that cannot be examined gives 0, which no test takes for a private mode. lstat looks at a
// link itself, and the mask removes the file type bits.
inline unsigned modeOf(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Every file and folder below the folder, as paths relative to it.
inline QStringList everythingBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    // The iterator promises no order, so the paths are sorted to compare with fixed lists.
    found.sort();
    return found;
}

// The start-up load, gathering what it hands over in place of filling the lists.
inline bool loadHandedOver(const QString &dataFolder, Servers &accounts, std::vector<MailStore::LoadedAccount> &handed)
{
    // The callback can run on several threads at once, so the shared vector is filled under a
    // lock.
    std::mutex lock;
    return MailStore::loadAll(dataFolder, accounts, nullptr, [&](MailStore::LoadedAccount loaded) {
        std::lock_guard guard(lock);
        handed.push_back(std::move(loaded));
    });
}
