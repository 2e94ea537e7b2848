#pragma once

#include "Platform/Stores/IniText.h"
#include "Platform/Stores/SettingsStore.h"

// The portable settings file, held in memory: read whole when opened, written
// whole by updateFile(). Written back in the encoding it was read in (a file
// without a byte-order mark, and a new file, in UTF-8). Integers are decimal
// text; "0x" text is read as hexadecimal.
class MemIniFile : public SettingsStore
{
public:
    // Reads the file when it exists; throws StoreError when it exists but
    // cannot be read.
    explicit MemIniFile(const QString &fileName);

    const QString &fileName() const { return path; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const override;
    void writeString(const QString &section, const QString &key, const QString &value) override;
    qint32 readInteger(const QString &section, const QString &key, qint32 defaultValue) const override;
    void writeInteger(const QString &section, const QString &key, qint32 value) override;
    void eraseSection(const QString &section) override;
    void deleteKey(const QString &section, const QString &key) override;
    bool valueExists(const QString &section, const QString &key) const override;
    void updateFile() override;

private:
    QString path;
    IniDocument document;
};
