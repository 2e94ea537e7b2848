#pragma once

#include <QString>

class Crypt;
class SettingsStore;

enum class SettingsEntryType : int {
    Integer = 0,         // the store's integer form
    Bool = 1,            // "1" or "0"
    String = 2,          // plain text
    Float = 3,           // a date (day number) stored as the date text of the user's short format
    EncryptedString = 4, // enciphered text (Crypt)
};

// One registered key of a settings section: its default and its current value.
struct SettingsEntry
{
    SettingsEntry(const QString &key, qint32 defaultInt);   // Integer
    SettingsEntry(const QString &key, double defaultFloat); // Float
    explicit SettingsEntry(const QString &key);             // Bool, false
    SettingsEntry(const QString &key, SettingsEntryType type, qint32 defaultInt);
    SettingsEntry(const QString &key, SettingsEntryType type, const QString &defaultString);
    SettingsEntry(const QString &key, const QString &defaultString); // String

    // A missing or unreadable stored value gives the default. False without a
    // store, for an enciphered entry without a crypt and for an unknown type;
    // the current value is then kept.
    bool read(const SettingsStore *store, const QString &section, Crypt *crypt);
    bool write(SettingsStore *store, const QString &section, Crypt *crypt) const;
    // The same, writing the given text in place of the current one.
    bool writeText(SettingsStore *store, const QString &section, Crypt *crypt, const QString &text) const;

    void resetToDefault();

    QString key;
    QString stringValue;
    double floatValue = 0;
    qint32 intValue = 0;
    qint32 defaultInt = 0;
    QString defaultString;
    double defaultFloat = 0;
    SettingsEntryType type;
};

// Date texts of Float entries: the user's short date format with four-digit years.
namespace SettingsDateText {
QString format(double days); // "" for numbers that are no date
bool parse(const QString &text, double &days);
} // namespace SettingsDateText
