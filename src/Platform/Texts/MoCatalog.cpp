/*
 * Turns the bytes of a compiled catalogue into a hash from message id to decoded translated forms,
 * and answers look-ups from that hash. parse checks size, magic and revision, then walks both
 * string tables through Reader, which tests offsets against the file size. The entry with the
 * empty id supplies the plural rule and the charset. Forms stay raw bytes until the tables are
 * read, because that entry decides how they are decoded.
 */
#include "Platform/Texts/MoCatalog.h"

#include <QStringDecoder>
#include <QtEndian>

namespace {

constexpr quint32 Magic = 0x950412de;
constexpr quint32 SwappedMagic = 0xde120495;

class Reader
{
public:
    Reader(const QByteArray &file, bool swapped) : file(file), swapped(swapped) {}

    std::optional<quint32> word(qsizetype offset) const
    {
        // The last four bytes are still a full word: in a 28-byte file offset 24 is readable and
        // 25 is not.
        if (offset < 0 || offset > file.size() - 4)
            return std::nullopt;
        const quint32 value = qFromLittleEndian<quint32>(file.constData() + offset);
        return swapped ? qbswap(value) : value;
    }
    // The string described by the (length, offset) pair at the table entry.
    std::optional<QByteArray> string(quint32 table, quint32 index) const
    {
        // Both values come from the file, so the sum is made in 64 bits, where it cannot wrap back
        // to a small offset.
        const qint64 entry = qint64(table) + qint64(index) * 8;
        if (entry > file.size())
            return std::nullopt;
        const std::optional<quint32> length = word(entry);
        const std::optional<quint32> offset = word(entry + 4);
        // With ">=" one byte must remain after the string, the place of its closing NUL: in a
        // 100-byte file offset 90 takes length 9, but not 10.
        if (!length || !offset || qint64(*offset) + qint64(*length) >= qint64(file.size()))
            return std::nullopt;
        return file.mid(*offset, *length);
    }

private:
    const QByteArray &file;
    bool swapped;
};

bool fail(QString *error, const char *reason)
{
    if (error)
        *error = QString::fromLatin1(reason);
    return false;
}

QByteArray headerField(const QByteArray &header, const QByteArray &name)
{
    for (const QByteArray &line : header.split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

} // namespace

std::optional<MoCatalog> MoCatalog::parse(const QByteArray &file, QString *error)
{
    // The words at offsets 4 to 16 are dereferenced below without a test of their own; this size
    // check is what guarantees that they exist.
    if (file.size() < 28) {
        fail(error, "too short for a catalogue");
        return std::nullopt;
    }
    const quint32 magic = qFromLittleEndian<quint32>(file.constData());
    if (magic != Magic && magic != SwappedMagic) {
        fail(error, "not a catalogue");
        return std::nullopt;
    }
    const Reader reader(file, magic == SwappedMagic);
    const quint32 revision = *reader.word(4);
    // The upper 16 bits hold the major revision; 0 and 1 are accepted with whatever minor
    // revision.
    if ((revision >> 16) > 1) {
        fail(error, "unknown catalogue revision");
        return std::nullopt;
    }
    const quint32 count = *reader.word(8);
    const quint32 originals = *reader.word(12);
    const quint32 translations = *reader.word(16);
    // Refuses an impossible count before the loop starts: a table entry takes 8 bytes, so an
    // 800-byte file cannot describe more than 100.
    if (qint64(count) * 8 > file.size()) {
        fail(error, "entry count beyond the file");
        return std::nullopt;
    }

    MoCatalog catalogue;
    QHash<QByteArray, QList<QByteArray>> raw;
    QByteArray charset = "UTF-8";
    for (quint32 i = 0; i < count; ++i) {
        const std::optional<QByteArray> id = reader.string(originals, i);
        const std::optional<QByteArray> text = reader.string(translations, i);
        if (!id || !text) {
            fail(error, "table entry beyond the file");
            return std::nullopt;
        }
        if (id->isEmpty()) {
            const QByteArray rule = headerField(*text, "Plural-Forms");
            if (!rule.isEmpty()) {
                std::optional<PluralForms> forms = PluralForms::parse(rule);
                if (!forms) {
                    fail(error, "unreadable Plural-Forms");
                    return std::nullopt;
                }
                catalogue.plural = *forms;
            }
            const QByteArray type = headerField(*text, "Content-Type");
            const qsizetype at = type.indexOf("charset=");
            if (at >= 0)
                charset = type.mid(at + 8).trimmed();
            continue;
        }
        // A plural entry's id is "singular\0plural"; a context entry's "context\4id".
        const qsizetype end = id->indexOf('\0');
        const QByteArray key = end < 0 ? *id : id->left(end);
        // A repeated key replaces the earlier entry. An empty translation is stored as one empty
        // form, which the look-ups report as not translated.
        raw.insert(key, text->split('\0'));
    }

    // Translations in the charset the header names; UTF-8 when it names none we know.
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    for (auto it = raw.cbegin(); it != raw.cend(); ++it) {
        QList<QString> forms;
        for (const QByteArray &form : it.value()) {
            forms.append(decoder.decode(form));
            // A form that ends inside a multi-byte character must not leave its pending bytes to
            // the next form.
            decoder.resetState();
        }
        catalogue.entries.insert(it.key(), forms);
    }
    return catalogue;
}

std::optional<QString> MoCatalog::find(const char *id) const
{
    // The key wraps the caller's bytes without copying them, which suffices because it is needed
    // only during this look-up.
    const auto it = entries.constFind(QByteArray::fromRawData(id, qsizetype(qstrlen(id))));
    if (it == entries.constEnd() || it->isEmpty() || it->first().isEmpty())
        return std::nullopt;
    return it->first();
}

std::optional<QString> MoCatalog::findPlural(const char *singular, const char *, unsigned long n) const
{
    const auto it = entries.constFind(QByteArray::fromRawData(singular, qsizetype(qstrlen(singular))));
    if (it == entries.constEnd())
        return std::nullopt;
    const int index = plural.index(n);
    // The rule keeps the index below its own count, but this entry may hold fewer forms than the
    // rule promises.
    if (index >= it->size() || it->at(index).isEmpty())
        return std::nullopt;
    return it->at(index);
}
