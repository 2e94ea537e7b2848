#pragma once

#include <QList>
#include <QString>

class BasePropertyServer;

// The balloon tip announcing the new mails of one account's last check.
namespace NewMailBalloon {

constexpr int TitleLength = 63;
constexpr int SenderLength = 30;
constexpr int LineLength = 80;
constexpr int ListedMails = 3;

// With max > 3 and a longer text: its first max - 3 characters and "...";
// otherwise the text unchanged.
QString truncate(const QString &text, int max);

// "n new mail(s) on 'description'." cut to the title length.
QString title(const BasePropertyServer &account);

// One line per new mail among the last three of the list, the newest first:
// sender, ":  ", subject. A fourth new mail before them adds a line "...".
// Sender and subject come from outside: each is kept to one line.
QString text(const BasePropertyServer &account);

// Lines a balloon of several accounts gives the newest mails below the accounts.
constexpr int ListedMailsOfSeveral = 3;

// The balloon of one check: for one account its title and text above; for
// several, "n new mails on k accounts." and a text naming each account with
// its count, then the newest mail of each account in turn while there is room.
QString title(const QList<BasePropertyServer *> &accounts);
QString text(const QList<BasePropertyServer *> &accounts);

} // namespace NewMailBalloon
