/*
 * Keeps the entries of one section in the order of their registration and reads and writes their
 * values under one mutex. The getters and setters look an entry up by key with entryLocked(),
 * while load() and saveWith() hold the lock for their whole walk, so a reader waits until it is
 * done. The change marks are atomics and can be asked without the lock.
 */
#include "Settings/SettingsBase.h"

#include <cmath>

SettingsBase::SettingsBase(const QString &section) : SettingsBase(section, nullptr) {}

SettingsBase::SettingsBase(const QString &section, Crypt *crypt) : crypt(crypt), section(section) {}

SettingsBase::SettingsBase(Crypt *crypt) : SettingsBase(QString(), crypt) {}

SettingsBase::~SettingsBase()
{
    // A vector promises no order in which it destroys its elements, so they are taken off the back
    // one by one.
    while (!entries.empty())
        entries.pop_back(); // last registered first
}

void SettingsBase::addEntry(std::unique_ptr<SettingsEntry> entry)
{
    if (!entry)
        return;
    // The entry is not in the list yet, so no other thread can reach it through the section and
    // this needs no lock.
    entry->resetToDefault();
    std::lock_guard guard(valuesLock);
    entries.push_back(std::move(entry));
}

// The caller holds valuesLock. It is not recursive, so the methods that hold it use this and not
// findEntry(). The first match wins: a second entry with the same key would be loaded and saved
// but not found here.
SettingsEntry *SettingsBase::entryLocked(QStringView key) const
{
    for (const auto &entry : entries)
        if (entry->key == key)
            return entry.get();
    return nullptr;
}

SettingsEntry *SettingsBase::findEntry(QStringView key) const
{
    std::lock_guard guard(valuesLock);
    return entryLocked(key);
}

bool SettingsBase::load(SettingsStore *store)
{
    bool result = true;
    {
        std::lock_guard guard(valuesLock);
        // read() stands left of && so that it runs even when result is already false.
        for (const auto &entry : entries)
            result = entry->read(store, section, crypt) && result;
    }
    setModified(false);
    return result;
}

bool SettingsBase::save(SettingsStore *store) { return saveWith(store, {}); }

bool SettingsBase::saveWith(SettingsStore *store, const QHash<QString, QString> &textOverrides)
{
    bool result = true;
    {
        std::lock_guard guard(valuesLock);
        for (const auto &entry : entries) {
            // An empty override counts too: SettingsCommon uses one to blank the program name in
            // an export.
            const auto text = textOverrides.constFind(entry->key);
            const bool written = text == textOverrides.constEnd() ? entry->write(store, section, crypt)
                                                                  : entry->writeText(store, section, crypt, *text);
            result = written && result;
        }
    }
    // An export file is no save: the changes have still to reach the store.
    if (!exporting)
        setModified(false);
    return result;
}

void SettingsBase::setInt(QStringView key, qint32 value)
{
    std::lock_guard guard(valuesLock);
    SettingsEntry *entry = entryLocked(key);
    if (entry && entry->intValue != value) {
        entry->intValue = value;
        modified = true;
    }
}

void SettingsBase::setString(QStringView key, const QString &value)
{
    std::lock_guard guard(valuesLock);
    SettingsEntry *entry = entryLocked(key);
    if (entry && entry->stringValue != value) {
        // Copy, then move in: the old text is released by inline code, which
        // ThreadSanitizer sees, and not inside Qt's library.
        entry->stringValue = QString(value);
        modified = true;
        if (entry->type == SettingsEntryType::EncryptedString)
            encryptedModified = true;
    }
}

void SettingsBase::setFloat(QStringView key, double value)
{
    std::lock_guard guard(valuesLock);
    SettingsEntry *entry = entryLocked(key);
    // NaN is unequal even to itself, so storing it over NaN marks the section each time.
    if (entry && (entry->floatValue != value || std::isnan(value) || std::isnan(entry->floatValue))) {
        entry->floatValue = value;
        modified = true;
    }
}

void SettingsBase::setIntUnmarked(QStringView key, qint32 value)
{
    // A value changed here is written once something else marks the section, or by an export.
    std::lock_guard guard(valuesLock);
    if (SettingsEntry *entry = entryLocked(key))
        entry->intValue = value;
}

void SettingsBase::setModified(bool flag)
{
    // A true flag also claims an enciphered change, so the next save pass rewrites every section
    // that has a cipher.
    modified = flag;
    encryptedModified = flag;
}

qint32 SettingsBase::getInt(QStringView key, qint32 fallback) const
{
    std::lock_guard guard(valuesLock);
    const SettingsEntry *entry = entryLocked(key);
    return entry ? entry->intValue : fallback;
}

QString SettingsBase::getString(QStringView key, const QString &fallback) const
{
    std::lock_guard guard(valuesLock);
    const SettingsEntry *entry = entryLocked(key);
    return entry ? entry->stringValue : fallback;
}

double SettingsBase::getFloat(QStringView key, double fallback) const
{
    std::lock_guard guard(valuesLock);
    const SettingsEntry *entry = entryLocked(key);
    return entry ? entry->floatValue : fallback;
}
