#pragma once

#include "Platform/Stores/SettingsStore.h"

#include <QSet>

// A store that passes everything to another one and records which sections
// were written and how often the file was updated; it can fail its update.
class RecordingStore : public SettingsStore
{
public:
    explicit RecordingStore(SettingsStore &inner) : inner(inner) {}

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const override
    {
        return inner.readString(section, key, defaultValue);
    }
    void writeString(const QString &section, const QString &key, const QString &value) override
    {
        written.insert(section);
        inner.writeString(section, key, value);
    }
    qint32 readInteger(const QString &section, const QString &key, qint32 defaultValue) const override
    {
        return inner.readInteger(section, key, defaultValue);
    }
    void writeInteger(const QString &section, const QString &key, qint32 value) override
    {
        written.insert(section);
        inner.writeInteger(section, key, value);
    }
    void eraseSection(const QString &section) override { inner.eraseSection(section); }
    void deleteKey(const QString &section, const QString &key) override { inner.deleteKey(section, key); }
    bool valueExists(const QString &section, const QString &key) const override
    {
        return inner.valueExists(section, key);
    }
    void updateFile() override
    {
        ++updates;
        if (!failure.isEmpty())
            throw StoreError(failure);
        inner.updateFile();
    }

    SettingsStore &inner;
    QSet<QString> written;
    int updates = 0;
    QString failure; // updateFile throws this when set
};
