/*
 * Moves one typed value between memory and a section of the settings store. The type chosen at
 * construction decides which value field is used and how it is stored: read fills that field from
 * the store, and write sends it back through writeText. Dates take a detour through
 * SettingsDateText, whose two functions share one format so that written text can be read again.
 */
#include "Settings/SettingsEntry.h"

#include "Platform/DayNumber.h"
#include "Platform/Stores/SettingsStore.h"
#include "Settings/Crypt.h"

#include <QLocale>

// The constructors set only the default; the current value stays 0 or empty until read or
// resetToDefault runs. The argument's type picks the overload: 0 makes an Integer entry, 0.0 a
// Float one.
SettingsEntry::SettingsEntry(const QString &key, qint32 defaultInt)
    : key(key), defaultInt(defaultInt), type(SettingsEntryType::Integer)
{}

SettingsEntry::SettingsEntry(const QString &key, double defaultFloat)
    : key(key), defaultFloat(defaultFloat), type(SettingsEntryType::Float)
{}

SettingsEntry::SettingsEntry(const QString &key) : key(key), type(SettingsEntryType::Bool) {}

SettingsEntry::SettingsEntry(const QString &key, SettingsEntryType type, qint32 defaultInt)
    : key(key), defaultInt(defaultInt), type(type)
{}

SettingsEntry::SettingsEntry(const QString &key, SettingsEntryType type, const QString &defaultString)
    : key(key), defaultString(defaultString), type(type)
{}

SettingsEntry::SettingsEntry(const QString &key, const QString &defaultString)
    : key(key), defaultString(defaultString), type(SettingsEntryType::String)
{}

void SettingsEntry::resetToDefault()
{
    switch (type) {
    case SettingsEntryType::String:
    case SettingsEntryType::EncryptedString: stringValue = defaultString; break;
    case SettingsEntryType::Float: floatValue = defaultFloat; break;
    case SettingsEntryType::Integer:
    case SettingsEntryType::Bool: intValue = defaultInt; break;
    }
}

bool SettingsEntry::read(const SettingsStore *store, const QString &section, Crypt *crypt)
{
    if (!store)
        return false;
    switch (type) {
    case SettingsEntryType::Integer: intValue = store->readInteger(section, key, defaultInt); return true;
    case SettingsEntryType::Bool: intValue = store->readBool(section, key, defaultInt != 0) ? 1 : 0; return true;
    case SettingsEntryType::String: stringValue = store->readString(section, key, defaultString); return true;
    // Missing text, and text that is no date, both end at the default. Dates are not read with the
    // default as the store's fallback, since the store holds text and the default is a number.
    case SettingsEntryType::Float: {
        const QString text = store->readString(section, key, QString());
        if (text.isEmpty() || !SettingsDateText::parse(text, floatValue))
            floatValue = defaultFloat;
        return true;
    }
    case SettingsEntryType::EncryptedString:
        // Checked before the store is touched, so stringValue survives a missing crypt.
        if (!crypt)
            return false;
        stringValue = crypt->decryptText(store->readString(section, key, defaultString));
        return true;
    }
    return false;
}

bool SettingsEntry::write(SettingsStore *store, const QString &section, Crypt *crypt) const
{
    return writeText(store, section, crypt, stringValue);
}

// Only the two string types use text; numbers, flags and dates are written from their own fields.
// The entry itself is not changed, so a caller can store a different form of a value and keep the
// current one in memory.
bool SettingsEntry::writeText(SettingsStore *store, const QString &section, Crypt *crypt, const QString &text) const
{
    if (!store)
        return false;
    switch (type) {
    case SettingsEntryType::Integer: store->writeInteger(section, key, intValue); return true;
    case SettingsEntryType::Bool: store->writeBool(section, key, intValue != 0); return true;
    case SettingsEntryType::String: store->writeString(section, key, text); return true;
    // A number that is no date is stored as "", which read turns back into the default.
    case SettingsEntryType::Float: store->writeString(section, key, SettingsDateText::format(floatValue)); return true;
    case SettingsEntryType::EncryptedString:
        if (!crypt)
            return false;
        store->writeString(section, key, crypt->encryptText(text));
        return true;
    }
    return false;
}

namespace SettingsDateText {
namespace {

QString shortFormat()
{
    // Two-digit years would lose the century, so "dd.MM.yy" becomes "dd.MM.yyyy". The check comes
    // first because "yyyy" contains "yy" twice and would grow to eight letters.
    QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

} // namespace

QString format(double days)
{
    const QDate date = DayNumber::toDate(days);
    return date.isValid() ? QLocale::system().toString(date, shortFormat()) : QString();
}

bool parse(const QString &text, double &days)
{
    // The system's format is asked for at each call. Text written under a different short format
    // may not parse, and read then takes the default.
    const QDate date = QLocale::system().toDate(text.trimmed(), shortFormat());
    // days is left untouched on failure.
    if (!date.isValid())
        return false;
    days = DayNumber::fromDate(date);
    return true;
}

} // namespace SettingsDateText
