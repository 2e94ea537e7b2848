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

namespace {

// Text without a UTF-16 mark, line by line: a line that is not UTF-8 (a value
// written on Windows) is read as windows-1252 on its own, and every other line
// stays UTF-8. Line breaks never fall inside a UTF-8 sequence, so a file that is
// UTF-8 throughout reads exactly as a whole.
QString decodeLines(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        text += AnsiText::decode(bytes.sliced(start, end - start));
        for (; end < bytes.size() && (bytes[end] == '\r' || bytes[end] == '\n'); ++end)
            text += QLatin1Char(bytes[end]);
        start = end;
    }
    return text;
}

} // namespace

Text decode(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {decodeLines(bytes.sliced(3)), Encoding::Utf8Bom};
    const auto utf16 = [&](QStringDecoder::Encoding encoding) {
        QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
        return QString(decoder.decode(bytes.sliced(2)));
    };
    if (bytes.startsWith("\xFF\xFE"))
        return {utf16(QStringDecoder::Utf16LE), Encoding::Utf16LE};
    if (bytes.startsWith("\xFE\xFF"))
        return {utf16(QStringDecoder::Utf16BE), Encoding::Utf16BE};
    return {decodeLines(bytes), Encoding::Utf8};
}

QByteArray encode(const QString &text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + text.toUtf8();
    case Encoding::Utf16LE: return "\xFF\xFE" + QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(text));
    case Encoding::Utf16BE: return "\xFE\xFF" + QByteArray(QStringEncoder(QStringEncoder::Utf16BE).encode(text));
    case Encoding::Utf8: break;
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
