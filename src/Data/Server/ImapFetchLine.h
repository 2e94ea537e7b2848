#pragma once

#include <QString>

// What one untagged answer of "UID FETCH 1:* (FLAGS INTERNALDATE RFC822.SIZE)"
// says about a message.
struct ImapFetchLine
{
    QString uid;          // decimal, 1 to 4294967295
    QString internalDate; // the quoted INTERNALDATE text, "" when absent
    qint64 size = 0;      // RFC822.SIZE, 0 when absent or unreadable
    bool seen = false;    // \Seen among the FLAGS, in any letter case

    // Only "* <number> FETCH (...)" lines with a valid UID describe a message;
    // other untagged answers (EXISTS, EXPUNGE, OK, ...) give false. The items
    // are found by name as whole words, in any letter case and order.
    static bool read(const QString &line, ImapFetchLine &result);
};
