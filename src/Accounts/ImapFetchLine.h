#pragma once

#include "Accounts/ImapTokens.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// What one untagged answer of "UID FETCH 1:* (FLAGS INTERNALDATE RFC822.SIZE)"
// says about a message.
struct ImapFetchLine
{
    // Sizes past this (1 TiB) are no message's: they count as unreadable.
    static constexpr qint64 maxSize = qint64(1) << 40;

    QString uid;          // decimal, 1 to 4294967295
    QString internalDate; // the quoted INTERNALDATE text, "" when absent
    qint64 size = 0;      // RFC822.SIZE, 0 when absent or unreadable
    bool seen = false;    // \Seen among the FLAGS, in any letter case

    // Only "<number> FETCH (...)" responses with a valid UID describe a
    // message; other untagged answers (EXISTS, EXPUNGE, OK, ...) give false.
    // The items are read as name-value pairs, names in any letter case.
    static bool read(const QList<ImapToken> &response, ImapFetchLine &result);
    // One whole line beginning with "* ".
    static bool read(const QString &line, ImapFetchLine &result);
    // Every message the untagged responses of a reply describe, in their
    // order, from its lines and literals as TIMAPSend keeps them: what read()
    // gives for each response of ImapTokens::untagged. Lines of ASCII without
    // literals, all of a common state fetch, are read without copies.
    static void readReply(const QList<QByteArray> &reply, const std::function<void(const ImapFetchLine &)> &each);
};
