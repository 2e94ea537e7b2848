/*
 * Builds the title and text of a balloon tip from the accounts' new-mail counts and mail lists.
 * The overloads for several accounts hand a list of one to their single-account overload. Mail
 * lines go through newMailAt(), which yields null where no new mail is found, and mailLine(),
 * which fits sender and subject into the line length.
 */
#include "Forms/Notify/NewMailBalloon.h"

#include "Mail/Mail.h"
#include "Accounts/BasePropertyServer.h"
#include "Forms/Preview/Mailformatter.h"
#include "Forms/Desktop/BalloonText.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/TextFormat.h"
#include "Settings/GlobalSettings.h"

#include <climits>

namespace NewMailBalloon {

QString truncate(const QString &text, int max)
{
    // The three dots count towards max: with max 63, a text of 70 characters becomes 60 characters
    // plus the dots.
    if (max > 3 && text.size() > max)
        return text.left(max - 3) + QStringLiteral("...");
    return text;
}

QString title(const BasePropertyServer &account)
{
    const qint32 count = account.getNewCount();
    const QString pattern = Gettext::_n("%s new mail on '%s'.", "%s new mails on '%s'.", count);
    return truncate(TextFormat::format(pattern, {count, BalloonText::singleLine(account.getDescription())}),
                    TitleLength);
}

namespace {

// The account's worker may shorten the list meanwhile: get() answers null
// outside it, and a removed mail lives on until the main thread takes it.
const Mail *newMailAt(const MailList &mails, int index)
{
    // The sign is tested before the cast, since -1 as unsigned would be a huge index.
    const Mail *mail = index >= 0 ? mails.get(unsigned(index)) : nullptr;
    return mail && mail->isNew() ? mail : nullptr;
}

// Sender and subject, each kept to one line.
QString mailLine(const Mail &mail)
{
    const QString sender =
        truncate(BalloonText::singleLine(Mailformatter::formatAddressList(mail.getFrom(), false)), SenderLength);
    const QString subject = BalloonText::singleLine(mail.getDisplaySubject(GlobalSettings::marksSpamSubjects()));
    // The 3 is the length of the separator: a sender of 30 characters leaves the subject 47, one
    // of 10 leaves it 67.
    return sender + QStringLiteral(":  ") + truncate(subject, LineLength - int(sender.size()) - 3);
}

} // namespace

QString text(const BasePropertyServer &account)
{
    const MailList &mails = account.getMailList();
    QStringList lines;
    const int last = mails.count() - 1;
    // With five mails this looks at indexes 4, 3 and 2, and the test below at 1; an empty list
    // starts at -1 and yields an empty text.
    for (int index = last; index > last - ListedMails; --index) {
        if (const Mail *found = newMailAt(mails, index))
            lines << mailLine(*found);
    }
    if (newMailAt(mails, last - ListedMails))
        lines << QStringLiteral("...");
    return lines.join(QLatin1Char('\n'));
}

QString title(const QList<BasePropertyServer *> &accounts)
{
    if (accounts.size() == 1)
        return title(*accounts.first());
    qint64 total = 0;
    for (const BasePropertyServer *account : accounts)
        total += account->getNewCount();
    // Only the number that picks the plural form is capped at INT_MAX; the title shows the full
    // total.
    const QString pattern =
        Gettext::_n("%s new mail on %s accounts.", "%s new mails on %s accounts.", int(qMin<qint64>(total, INT_MAX)));
    return truncate(TextFormat::format(pattern, {total, qint64(accounts.size())}), TitleLength);
}

QString text(const QList<BasePropertyServer *> &accounts)
{
    if (accounts.size() == 1)
        return text(*accounts.first());
    QStringList counts;
    for (const BasePropertyServer *account : accounts)
        counts << truncate(BalloonText::singleLine(account->getDescription()), SenderLength) + QStringLiteral(": ")
                      + QString::number(account->getNewCount());
    QStringList lines{counts.join(QStringLiteral(", "))};
    // The newest new mail of each account in turn, while there is room.
    for (const BasePropertyServer *account : accounts) {
        // The line of counts is already in, so the loop stops at four lines, three of them mails.
        if (lines.size() > ListedMailsOfSeveral)
            break;
        const MailList &mails = account->getMailList();
        for (int index = mails.count() - 1; index >= 0; --index) {
            if (const Mail *found = newMailAt(mails, index)) {
                lines << mailLine(*found);
                break;
            }
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace NewMailBalloon
