#pragma once

#include "Platform/ByteText.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// Message lines written in a test as byte text (one character per byte, as
// windows-1252 shows it), turned into the bytes a mail holds.
inline QList<QByteArray> rawLines(const QStringList &byteText)
{
    QList<QByteArray> lines;
    lines.reserve(byteText.size());
    for (const QString &line : byteText)
        lines.append(ByteText::narrow(line));
    return lines;
}
