#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The start-up read of a mail cache file (layout in MailFile.h): the file is
// checked whole, as MailFile::decode checks it, but only the lines the mail
// list needs are deciphered: the header block up to its empty line and, in a
// multipart body, the lines beginning with "--" with the part header block
// after each. The parser finds every header field, boundary and part of the
// message in these lines, so it gives the mail the same fields and paper-clip
// kind as the whole file would; the body is read back when the mail is shown.
//
// The check value is a CRC-32 over the file's bytes as stored, so checking it
// deciphers nothing. A line left out costs one block operation at most (the
// cipher's chain moves past it), a line peeked at two.
namespace MailFileHeader {

struct Outline
{
    qint64 size = 0;
    qint32 number = -1;
    bool isNew = false;
    bool read = false;
    bool spam = false;
    double receivedDate = 0.0;
    QString uid;
    // The header block, its empty line, then the boundary lines and part
    // header blocks of the body, in file order, as the message's bytes.
    QList<QByteArray> lines;
};

// nullopt exactly where MailFile::decode gives nullopt (cut short, a string
// longer than MailFile::maxStringUnits, a wrong check value). Uses the calling
// thread's cipher.
std::optional<Outline> decode(QByteArrayView bytes);

} // namespace MailFileHeader
