#pragma once

#include <QString>

// Small text cuts the protocol clients share.
namespace ProtocolText {

// The text before the first separator, or the whole text without one.
inline QString separateLeft(const QString &text, QStringView separator)
{
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? text : text.left(at);
}

// The text after the first separator, or the whole text without one.
inline QString separateRight(const QString &text, QStringView separator)
{
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? text : text.mid(at + separator.size());
}

// A trimmed decimal 32-bit signed number; 0 when the text is not one.
inline int toInt32(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace ProtocolText
