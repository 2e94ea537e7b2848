#include "Forms/Notify/NewMailBalloon.h"

#include "Data/Mail.h"
#include "Data/Server/BasePropertyServer.h"
#include "Forms/Preview/Mailformatter.h"
#include "Platform/Desktop/BalloonText.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/TextFormat.h"

namespace NewMailBalloon {

QString truncate(const QString &text, int max)
{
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

QString text(const BasePropertyServer &account)
{
    const MailList &mails = account.getMailList();
    // The account's worker may shorten the list meanwhile: get() answers null
    // outside it, and a removed mail lives on until the main thread takes it.
    const auto newAt = [&mails](int index) -> const Mail * {
        const Mail *mail = index >= 0 ? mails.get(unsigned(index)) : nullptr;
        return mail && mail->isNew() ? mail : nullptr;
    };
    QStringList lines;
    const int last = mails.count() - 1;
    for (int index = last; index > last - ListedMails; --index) {
        const Mail *found = newAt(index);
        if (!found)
            continue;
        const Mail &mail = *found;
        const QString sender =
            truncate(BalloonText::singleLine(Mailformatter::formatAddressList(mail.getFrom(), false)), SenderLength);
        const QString subject = BalloonText::singleLine(mail.getDisplaySubject());
        lines << sender + QStringLiteral(":  ") + truncate(subject, LineLength - int(sender.size()) - 3);
    }
    if (newAt(last - ListedMails))
        lines << QStringLiteral("...");
    return lines.join(QLatin1Char('\n'));
}

} // namespace NewMailBalloon
