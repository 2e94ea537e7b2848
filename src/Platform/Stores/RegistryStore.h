#pragma once

#include "Platform/Stores/RegistryText.h"
#include "Platform/Stores/SettingsStore.h"

#include <chrono>

// The per-user registry branch of the program: one hive file in REGEDIT4 form,
// sections as subkeys of the program's key, integers as DWORD values, texts as
// string values (a string holding a decimal number reads as an integer too).
//
// Changes are kept in memory and reach the file with updateFile(), which takes
// the hive's lock, reads the file again, replays this store's changes on top of
// what other processes wrote meanwhile and writes the result atomically (mode
// 0600), so two processes on one hive lose none of each other's changes.
class RegistryStore : public SettingsStore
{
public:
    static const QString programKey; // HKEY_CURRENT_USER\Software\Kestrovan\Velmorant

    // $XDG_CONFIG_HOME/Kestrovan/Velmorant/settings.reg
    static QString defaultHiveFile();

    // Opens the hive (a missing file is an empty hive); throws StoreError when
    // the file exists but cannot be read.
    RegistryStore();
    explicit RegistryStore(const QString &hiveFile, std::chrono::milliseconds lockTimeout = std::chrono::seconds(10));

    const QString &hiveFile() const { return path; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const override;
    void writeString(const QString &section, const QString &key, const QString &value) override;
    qint32 readInteger(const QString &section, const QString &key, qint32 defaultValue) const override;
    void writeInteger(const QString &section, const QString &key, qint32 value) override;
    void eraseSection(const QString &section) override;
    void deleteKey(const QString &section, const QString &key) override;
    bool valueExists(const QString &section, const QString &key) const override;
    void updateFile() override;

    // Every key of the hive (full paths) with its values, as read and changed.
    const RegistryText::Hive &contents() const { return hive; }
    // A change of any key, as from a registry file; pending like the others.
    void apply(RegistryText::Operation operation) { change(std::move(operation)); }

private:
    static QString keyOf(const QString &section);
    const RegistryText::Value *find(const QString &section, const QString &key) const;
    void change(RegistryText::Operation operation);
    RegistryText::Hive readHive() const;

    QString path;
    std::chrono::milliseconds lockTimeout;
    RegistryText::Hive hive;
    QList<RegistryText::Operation> pending;
};
