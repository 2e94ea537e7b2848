/*
 * Translates between REGEDIT4 text and hives. parse decodes the bytes, joins continued hex lines
 * and turns section and value lines into operations, each value belonging to the key of the latest
 * section line; a line it cannot use is counted and passed over. apply carries out one operation
 * on a hive, so the order of operations matters. serialize writes a hive as key and value lines
 * that parse turns back into operations.
 */
#include "Platform/Stores/RegistryText.h"

#include "Platform/AnsiText.h"
#include "Platform/Stores/StoreFile.h"

#include <optional>

namespace RegistryText {
namespace {

// A quoted string at pos (which holds '"'): its text, and pos after the closing quote.
std::optional<QString> quoted(QStringView line, qsizetype &pos)
{
    QString text;
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        if (c == u'"') {
            ++pos;
            return text;
        }
        // A backslash escapes only a backslash or a quote; before other characters it stands for
        // itself. Both "C:\\dir" and "C:\dir" therefore read as C:\dir.
        if (c == u'\\' && pos + 1 < line.size() && (line[pos + 1] == u'\\' || line[pos + 1] == u'"'))
            ++pos;
        text += line[pos];
    }
    // The line ended without a closing quote.
    return std::nullopt;
}

// The value name of a value line (and the position after it), nothing for other lines.
std::optional<QString> valueName(QStringView line, qsizetype &pos)
{
    pos = 0;
    if (line.startsWith(u'@')) {
        // "@" stands for the key's default value, which is held under the empty name.
        pos = 1;
        return QString();
    }
    if (line.startsWith(u'"'))
        return quoted(line, pos);
    return std::nullopt;
}

// A value line whose data is a hex list ("name"=hex...), the only kind that continues.
bool isHexValueLine(QStringView line)
{
    line = line.trimmed();
    // The name is read first, because a quoted name may itself contain "=" or "hex".
    qsizetype pos = 0;
    if (!valueName(line, pos))
        return false;
    const QStringView data = line.sliced(pos).trimmed();
    return data.startsWith(u'=') && data.sliced(1).trimmed().startsWith(u"hex", Qt::CaseInsensitive);
}

// Removes trailing white space and a final backslash; false when there is none.
bool chopContinuation(QString &line)
{
    // Works on the joined text, whose end is the end of the line just added.
    qsizetype end = line.size();
    while (end > 0 && line[end - 1].isSpace())
        --end;
    if (end == 0 || line[end - 1] != u'\\')
        return false;
    line.truncate(end - 1);
    return true;
}

// Lines with continuations joined: a hex value may go on over several lines,
// each but the last ending in a backslash. Each line is looked at once, so a
// value of many continuation lines is joined in linear time.
QStringList logicalLines(const QString &text)
{
    QStringList lines;
    QString pending;
    bool continuing = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (continuing) {
            pending += line.trimmed();
        } else {
            pending = line.toString();
            // Decided on the first line alone. Other lines are never joined, so a key or text line
            // that ends in a backslash does not swallow the next one.
            continuing = isHexValueLine(pending);
        }
        if (continuing && chopContinuation(pending))
            continue;
        continuing = false;
        lines.append(pending);
        pending.clear();
    }
    if (continuing)
        lines.append(pending); // the file ended on a continuation
    return lines;
}

// Reads comma-separated bytes of one or two hex digits. Empty items are skipped, so a trailing
// comma does no harm; one bad item rejects the whole list.
std::optional<QByteArray> hexBytes(QStringView list)
{
    QByteArray bytes;
    for (QStringView item : list.split(u',')) {
        item = item.trimmed();
        if (item.isEmpty())
            continue;
        bool ok = false;
        const uint byte = item.size() <= 2 ? item.toUInt(&ok, 16) : 0;
        if (!ok)
            return std::nullopt;
        bytes.append(static_cast<char>(byte));
    }
    return bytes;
}

// Invalid is malformed data of a known kind, Unsupported a kind that is not read, such as plain
// "hex:". The value is filled in only for Value.
enum class DataResult { Value, Delete, Unsupported, Invalid };

DataResult parseData(QStringView data, Value &value)
{
    data = data.trimmed();
    if (data == u"-")
        return DataResult::Delete;
    if (data.startsWith(u'"')) {
        qsizetype pos = 0;
        const auto text = quoted(data, pos);
        // Text after the closing quote makes the data invalid.
        if (!text || !data.sliced(pos).trimmed().isEmpty())
            return DataResult::Invalid;
        value = Value{Value::Type::String, *text, 0};
        return DataResult::Value;
    }
    if (data.startsWith(u"dword:", Qt::CaseInsensitive)) {
        const QStringView digits = data.sliced(6).trimmed();
        bool ok = false;
        // An empty or over-long number leaves ok false and is rejected below; eight digits fill
        // the 32 bits exactly.
        const uint number = !digits.isEmpty() && digits.size() <= 8 ? digits.toUInt(&ok, 16) : 0;
        // toUInt would accept a sign, which has no place in a DWORD.
        if (!ok || digits.startsWith(u'+') || digits.startsWith(u'-'))
            return DataResult::Invalid;
        value = Value{Value::Type::DWord, {}, number};
        return DataResult::Value;
    }
    // Both kinds become plain String values, so serialize writes them as quoted text or as hex(1),
    // never as hex(2).
    if (data.startsWith(u"hex(1):", Qt::CaseInsensitive) || data.startsWith(u"hex(2):", Qt::CaseInsensitive)) {
        auto bytes = hexBytes(data.sliced(7));
        if (!bytes)
            return DataResult::Invalid;
        // Only one zero byte is dropped: 41,42,00 leaves 41,42. dataText adds the same byte when
        // it writes.
        if (bytes->endsWith('\0'))
            bytes->chop(1); // the terminator
        value = Value{Value::Type::String, AnsiText::decode(*bytes), 0};
        return DataResult::Value;
    }
    return DataResult::Unsupported;
}

// True only for a path below the key: A\B is a prefix of A\B\C, but not of A\BC or of A\B itself.
bool isKeyPrefix(QStringView key, QStringView path)
{
    return path.size() > key.size() && path[key.size()] == u'\\'
           && path.first(key.size()).compare(key, Qt::CaseInsensitive) == 0;
}

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

// Such characters cannot go into a quoted string: a line break would split the value line when it
// is read again.
bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

QString dataText(const Value &value)
{
    // Padded to eight hex digits: 10 becomes dword:0000000a.
    if (value.type == Value::Type::DWord)
        return QStringLiteral("dword:%1").arg(value.number, 8, 16, QChar(u'0'));
    if (!hasControlCharacters(value.text))
        return escaped(value.text);
    QStringList bytes;
    for (const char byte : AnsiText::encode(value.text) + QByteArray(1, '\0'))
        bytes.append(QStringLiteral("%1").arg(static_cast<uchar>(byte), 2, 16, QChar(u'0')));
    return QStringLiteral("hex(1):") + bytes.join(u',');
}

} // namespace

Parsed parse(QByteArrayView bytes)
{
    Parsed parsed;
    QString key;
    bool first = true;
    for (const QString &rawLine : logicalLines(StoreFile::decode(bytes).text)) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // The header counts only as the first line that is neither blank nor a comment. Without it
        // parsing goes on, and that first line is handled like the others; hasHeader tells the
        // caller.
        if (first) {
            first = false;
            if (line == u"REGEDIT4") {
                parsed.hasHeader = true;
                continue;
            }
        }
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']') || line.size() < 3) {
                // Forgetting the key keeps the values under a broken section line from landing in
                // the key before it.
                key.clear();
                ++parsed.skippedLines;
                continue;
            }
            const bool remove = line[1] == u'-';
            // Drops the brackets and the minus: "[-A\B]" has 6 characters, so 3 are taken from
            // position 2, giving A\B; "[A\B]" takes 3 from position 1.
            key = line.sliced(remove ? 2 : 1, line.size() - (remove ? 3 : 2)).trimmed();
            // Refuses "[ -X]", where a blank before the minus would otherwise create a key named
            // "-X".
            if (key.isEmpty() || (!remove && key.startsWith(u'-'))) { // "[-" always deletes
                key.clear();
                ++parsed.skippedLines;
                continue;
            }
            // Creating the key is an operation of its own, so a key without values is kept.
            parsed.operations.append({remove ? Operation::Kind::DeleteKey : Operation::Kind::CreateKey, key, {}, {}});
            // Value lines after a deleted key have no key to go to and are counted as skipped.
            if (remove)
                key.clear();
            continue;
        }
        if (key.isEmpty()) {
            ++parsed.skippedLines;
            continue;
        }
        qsizetype pos = 0;
        const auto name = valueName(line, pos);
        if (!name) {
            ++parsed.skippedLines;
            continue;
        }
        // Blanks are allowed on both sides of "=".
        const QStringView rest = QStringView(line).sliced(pos).trimmed();
        if (!rest.startsWith(u'=')) {
            ++parsed.skippedLines;
            continue;
        }
        Value value;
        switch (parseData(rest.sliced(1), value)) {
        case DataResult::Value: parsed.operations.append({Operation::Kind::SetValue, key, *name, value}); break;
        case DataResult::Delete: parsed.operations.append({Operation::Kind::DeleteValue, key, *name, {}}); break;
        case DataResult::Unsupported:
        case DataResult::Invalid: ++parsed.skippedLines; break;
        }
    }
    return parsed;
}

void apply(Hive &hive, const Operation &operation)
{
    switch (operation.kind) {
    case Operation::Kind::CreateKey: hive.obtain(operation.key); break;
    case Operation::Kind::DeleteKey:
        // The hive is a flat list of full paths, so subkeys have to be found by prefix and removed
        // along with the key.
        hive.removeIf([&](const QString &path) {
            return path.compare(operation.key, Qt::CaseInsensitive) == 0 || isKeyPrefix(operation.key, path);
        });
        break;
    // Creates the key and the value when missing. An existing value keeps the spelling of its
    // name, as names compare without regard to case.
    case Operation::Kind::SetValue: hive.obtain(operation.key).obtain(operation.name) = operation.value; break;
    case Operation::Kind::DeleteValue:
        // Uses find so that deleting from a missing key does not create it.
        if (Key *key = hive.find(operation.key))
            key->remove(operation.name);
        break;
    }
}

QByteArray serialize(const Hive &hive)
{
    QString text = QStringLiteral("REGEDIT4\r\n\r\n");
    for (const auto &[path, key] : hive) {
        text += u'[' + path + QStringLiteral("]\r\n");
        // The empty name is written as "@", which valueName reads back as the empty name.
        for (const auto &[name, value] : key)
            text += (name.isEmpty() ? QStringLiteral("@") : escaped(name)) + u'=' + dataText(value)
                    + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    return AnsiText::encode(text);
}

} // namespace RegistryText
