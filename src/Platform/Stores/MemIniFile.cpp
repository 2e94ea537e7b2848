/*
 * Serves settings from an ini document loaded once by the constructor. Reads and changes touch
 * only that copy, and updateFile writes it out whole.
 */
#include "Platform/Stores/MemIniFile.h"

#include <optional>

namespace {

// Gives nothing for text that is not a number or does not fit, so readInteger falls back to its
// default. Hexadecimal covers the full 32 bits and wraps to signed: "0xFFFFFFFF" gives -1, while
// decimal "4294967295" is refused.
std::optional<qint32> parseInteger(QStringView text)
{
    text = text.trimmed();
    bool ok = false;
    if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
        const QStringView digits = text.sliced(2);
        // More than eight digits leave ok false, which leads to the refusal below.
        const uint value = digits.size() <= 8 ? digits.toUInt(&ok, 16) : 0;
        // toUInt accepts a sign, so "0x+5" has to be refused here.
        if (ok && !digits.startsWith(u'+') && !digits.startsWith(u'-'))
            return static_cast<qint32>(value);
        return std::nullopt;
    }
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<qint32>(value) : std::nullopt;
}

} // namespace

MemIniFile::MemIniFile(const QString &fileName) : path(fileName)
{
    if (const auto bytes = StoreFile::read(path))
        document = IniDocument::parse(*bytes);
}

QString MemIniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    if (const auto *keys = document.sections.find(section))
        if (const QString *value = keys->find(key))
            return *value;
    return defaultValue;
}

void MemIniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    document.sections.obtain(section).obtain(key) = value;
}

qint32 MemIniFile::readInteger(const QString &section, const QString &key, qint32 defaultValue) const
{
    if (const auto *keys = document.sections.find(section))
        if (const QString *value = keys->find(key))
            return parseInteger(*value).value_or(defaultValue);
    return defaultValue;
}

void MemIniFile::writeInteger(const QString &section, const QString &key, qint32 value)
{
    writeString(section, key, QString::number(value));
}

void MemIniFile::eraseSection(const QString &section) { document.sections.remove(section); }

void MemIniFile::deleteKey(const QString &section, const QString &key)
{
    // Uses find, not obtain, so deleting from a missing section does not create it.
    if (auto *keys = document.sections.find(section))
        keys->remove(key);
}

bool MemIniFile::valueExists(const QString &section, const QString &key) const
{
    const auto *keys = document.sections.find(section);
    return keys && keys->find(key);
}

// The file is not read again first: the copy in memory replaces whatever it holds now, without the
// comment lines that parse dropped.
void MemIniFile::updateFile() { StoreFile::writeAtomically(path, document.serialize()); }
