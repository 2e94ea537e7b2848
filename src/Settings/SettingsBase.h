#pragma once

#include "Settings/SettingsEntry.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class Crypt;
class SettingsStore;

// A named group of typed settings read from and written to the store as one
// unit. Subclasses register their keys in their constructors, in the order in
// which they are read and written, and offer typed getters and setters.
//
// Two change marks say what the next save pass writes: `modified` (some value
// changed) and `encryptedModified` (an enciphered value changed, so every
// enciphered value of the store is written again in one cipher chain).
//
// The values carry a lock: worker threads read settings through the getters
// while the main thread changes them.
class SettingsBase
{
public:
    explicit SettingsBase(const QString &section);
    SettingsBase(const QString &section, Crypt *crypt);
    explicit SettingsBase(Crypt *crypt);
    virtual ~SettingsBase();
    SettingsBase(const SettingsBase &) = delete;
    SettingsBase &operator=(const SettingsBase &) = delete;

    // Every entry in registration order, each even when an earlier one failed;
    // true when all succeeded. Both marks are cleared whatever the result,
    // except by a save into an export file.
    virtual bool load(SettingsStore *store);
    virtual bool save(SettingsStore *store);

    // Takes ownership and sets the current value from the default; null is ignored.
    void addEntry(std::unique_ptr<SettingsEntry> entry);
    // Exact (case-sensitive) key; null when not registered. The entry's values
    // belong to the section's lock: use the getters and setters to read and change them.
    SettingsEntry *findEntry(QStringView key) const;

    // Each marks the section modified only when the value really changes
    // (setFloat also when either value is not a number); unregistered keys are
    // ignored. setString on an enciphered entry also sets encryptedModified.
    void setInt(QStringView key, qint32 value);
    void setString(QStringView key, const QString &value);
    void setFloat(QStringView key, double value);

    void setModified(bool flag); // both marks
    bool isModified() const { return modified; }
    bool isEncryptedModified() const { return encryptedModified; }
    bool isExporting() const { return exporting; }
    void setExporting(bool flag) { exporting = flag; }
    bool hasCrypt() const { return crypt != nullptr; }
    const QString &getSection() const { return section; }

protected:
    // Current values, or the fallback when the key is not registered.
    qint32 getInt(QStringView key, qint32 fallback) const;
    QString getString(QStringView key, const QString &fallback) const;
    double getFloat(QStringView key, double fallback) const;
    // Changes the value without marking the section.
    void setIntUnmarked(QStringView key, qint32 value);

    // save() with some texts written in place of the current values (export
    // forms); the values in memory stay as they are.
    bool saveWith(SettingsStore *store, const QHash<QString, QString> &textOverrides);

    Crypt *const crypt;

private:
    SettingsEntry *entryLocked(QStringView key) const;

    const QString section;
    std::atomic<bool> encryptedModified{false};
    std::vector<std::unique_ptr<SettingsEntry>> entries;
    std::atomic<bool> modified{false};
    std::atomic<bool> exporting{false};
    mutable std::mutex valuesLock;
};
