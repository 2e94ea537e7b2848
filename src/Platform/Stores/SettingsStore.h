#pragma once

#include <QString>

#include <stdexcept>

// An error of the settings store itself (a file that cannot be read or
// written, a hive locked by another process). The passes over the settings
// catch it and keep its message.
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString &message) : std::runtime_error(message.toStdString()), text(message) {}
    const QString &message() const { return text; }

private:
    QString text;
};

// What the settings sections read and write: named sections of named values,
// both compared without regard to letter case. A value that is missing (or, for
// integers, not a number) reads as the default given. Changes reach the file
// with updateFile(), which throws StoreError and leaves the previous file whole
// when it fails; the changes stay pending, so a later updateFile() tries again.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    virtual QString readString(const QString &section, const QString &key, const QString &defaultValue) const = 0;
    virtual void writeString(const QString &section, const QString &key, const QString &value) = 0;
    virtual qint32 readInteger(const QString &section, const QString &key, qint32 defaultValue) const = 0;
    virtual void writeInteger(const QString &section, const QString &key, qint32 value) = 0;
    // Booleans are stored as the text "1" or "0" and read as integers: non-zero is true.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const
    {
        return readInteger(section, key, defaultValue ? 1 : 0) != 0;
    }
    void writeBool(const QString &section, const QString &key, bool value)
    {
        writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
    }
    virtual void eraseSection(const QString &section) = 0;
    virtual void deleteKey(const QString &section, const QString &key) = 0;
    virtual bool valueExists(const QString &section, const QString &key) const = 0;
    virtual void updateFile() = 0;
};
