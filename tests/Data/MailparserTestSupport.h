#pragma once

#include "Mail/Mail.h"
#include "Mail/Mailparser.h"
#include "Platform/ByteText.h"

#include <QStringList>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

// A fixed arrival time, so that a missing Date is recognisable.
constexpr double testReceivedDate = 45000.5;

// Parses a message given as its bytes, cut into lines as the protocol clients
// deliver them (CR LF, CR or LF).
inline std::unique_ptr<Mail> parseMessage(QByteArrayView message)
{
    auto mail = std::make_unique<Mail>(nullptr);
    mail->setReceivedDate(testReceivedDate);
    mail->getSource().setText(message.toByteArray());
    MailParser().parse(mail.get());
    return mail;
}

inline QStringList bodyOf(Mail &mail)
{
    QStringList lines;
    mail.getBody().copyTo(lines);
    return lines;
}

// The raw header lines as byte text, each byte the character it widens to.
inline QStringList headerOf(Mail &mail)
{
    QList<QByteArray> lines;
    mail.getHeader().copyTo(lines);
    QStringList text;
    for (const QByteArray &line : lines)
        text.append(ByteText::widen(line));
    return text;
}

inline QStringList utf8List(std::initializer_list<const char *> lines)
{
    QStringList list;
    for (const char *line : lines)
        list.append(QString::fromUtf8(line));
    return list;
}
