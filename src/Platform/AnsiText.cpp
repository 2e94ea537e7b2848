#include "Platform/AnsiText.h"

#include "Platform/ByteText.h"

#include <QStringDecoder>

namespace AnsiText {

QByteArray encode(const QString &text) { return text.toUtf8(); }

namespace {

// A leading byte-order mark is kept as a character: it belongs to the value.
bool decodeUtf8(QByteArrayView bytes, QString &text)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

bool isValidUtf8(QByteArrayView bytes)
{
    QString text;
    return decodeUtf8(bytes, text);
}

QString decode(QByteArrayView bytes)
{
    QString text;
    if (decodeUtf8(bytes, text))
        return text;
    return ByteText::widen(bytes);
}

} // namespace AnsiText
