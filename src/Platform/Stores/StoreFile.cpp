#include "Platform/Stores/StoreFile.h"

#include "Platform/AnsiText.h"
#include "Platform/Stores/SettingsStore.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>

#include <sys/stat.h>

namespace StoreFile {

Text decode(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {AnsiText::decode(bytes.sliced(3)), Encoding::Utf8Bom};
    const auto utf16 = [&](QStringDecoder::Encoding encoding) {
        QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
        return QString(decoder.decode(bytes.sliced(2)));
    };
    if (bytes.startsWith("\xFF\xFE"))
        return {utf16(QStringDecoder::Utf16LE), Encoding::Utf16LE};
    if (bytes.startsWith("\xFE\xFF"))
        return {utf16(QStringDecoder::Utf16BE), Encoding::Utf16BE};
    return {AnsiText::decode(bytes), Encoding::Utf8};
}

QByteArray encode(const QString &text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8Bom:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case Encoding::Utf16LE:
        return "\xFF\xFE" + QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(text));
    case Encoding::Utf16BE:
        return "\xFE\xFF" + QByteArray(QStringEncoder(QStringEncoder::Utf16BE).encode(text));
    case Encoding::Utf8:
        break;
    }
    return text.toUtf8();
}

std::optional<QByteArray> read(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw StoreError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return bytes;
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    const auto fail = [&] {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw StoreError(QStringLiteral("Cannot write %1: %2").arg(path, reason));
    };
    // Unbuffered: a buffered QSaveFile commits a file cut short by a full disk
    // without a word; unbuffered, write() reports the bytes that really went out.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail();
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        file.cancelWriting();
        throw StoreError(QStringLiteral("Cannot write %1: %2").arg(path, qt_error_string(errno)));
    }
    if (file.write(bytes) != bytes.size())
        fail();
    if (!file.commit())
        throw StoreError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace StoreFile
