/*
 * Runs the load, save and export passes over the section table and keeps the state they share. The
 * public calls take passLock and hand over to the methods ending in Locked, which expect it held;
 * the mutex is not recursive, so a section must not start another pass from inside one. A pass
 * walks the sections in index order and calls reset() at its end, so that the next one starts a
 * new cipher chain. A failed save or export returns false with the reason in lastError, while a
 * store that cannot be opened for loading throws. saveAndClose() comes last, since closed is not
 * cleared again.
 */
#include "Settings/Settings.h"

#include "Accounts/Servers.h"
#include "Platform/AppPaths.h"
#include "Platform/Stores/MemIniFile.h"
#include "Platform/Stores/RegistryStore.h"
#include "Settings/SettingsCommon.h"
#include "Settings/SettingsDeleteMails.h"
#include "Settings/SettingsDetail.h"
#include "Settings/SettingsMain.h"
#include "Settings/SettingsNotify.h"
#include "Settings/SettingsServer.h"
#include "Settings/SettingsSpamList.h"
#include "Settings/SettingsTexts.h"
#include "Settings/UiHooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

using SettingsTexts::_;

Settings::Settings() : Settings(NoUi::shared()) {}

Settings::Settings(UiHooks &ui) : userInterface(ui)
{
    sections[CommonSection] = std::make_unique<SettingsCommon>(this, ui);
    sections[NotifySection] = std::make_unique<SettingsNotify>();
    sections[MainSection] = std::make_unique<SettingsMain>();
    sections[DetailSection] = std::make_unique<SettingsDetail>();
    sections[ServerSection] = std::make_unique<SettingsServer>(this);
    sections[SpamListSection] = std::make_unique<SettingsSpamList>();
    sections[DeleteMailsSection] = std::make_unique<SettingsDeleteMails>();
}

Settings::~Settings()
{
    // Left to itself, the array would destroy its elements last first.
    for (auto &section : sections)
        section.reset(); // in table order, before the cipher
}

QString Settings::getIniFileName()
{
    return QDir(AppPaths::executableFolder()).filePath(QStringLiteral("velmorant.ini"));
}

bool Settings::isPortable() { return QFileInfo::exists(getIniFileName()); }

std::unique_ptr<SettingsStore> Settings::openStore()
{
    // A velmorant.ini that appears or goes while the program runs moves the next pass to the other
    // store.
    if (isPortable())
        return std::make_unique<MemIniFile>(getIniFileName());
    return std::make_unique<RegistryStore>();
}

SettingsBase *Settings::getSection(int index) const
{
    return index >= 0 && index < sectionCount ? sections[index].get() : nullptr;
}

// The cast relies on the constructor, which puts a SettingsCommon at this index.
SettingsCommon *Settings::getCommon() const { return static_cast<SettingsCommon *>(sections[CommonSection].get()); }

bool Settings::isModified() const
{
    // Reads only the atomic marks and takes no pass lock, so it does not wait for a running
    // export.
    for (const auto &section : sections)
        if (section && section->isModified())
            return true;
    return false;
}

bool Settings::isClosed() const
{
    std::lock_guard guard(passLock);
    return closed;
}

QString Settings::getLastError() const
{
    std::lock_guard guard(lastErrorLock);
    QString copy = lastError;
    // QString shares its buffer between copies. Detaching under the lock gives the caller a buffer
    // apart from the one that another thread may replace.
    copy.detach();
    return copy;
}

void Settings::setLastError(const QString &text)
{
    std::lock_guard guard(lastErrorLock);
    lastError = QString(text);
}

void Settings::load(Servers *servers)
{
    std::lock_guard guard(passLock);
    const std::unique_ptr<SettingsStore> store = openStore();
    loadFromLocked(store.get(), servers);
}

void Settings::loadFrom(SettingsStore *store, Servers *servers)
{
    std::lock_guard guard(passLock);
    loadFromLocked(store, servers);
}

void Settings::loadFromLocked(SettingsStore *store, Servers *servers)
{
    if (!store)
        return;
    auto *serverSection = static_cast<SettingsServer *>(sections[ServerSection].get());
    for (const auto &section : sections) {
        if (!section)
            continue;
        if (section.get() == serverSection) {
            serverSection->setServers(servers);
            serverSection->setStagger(getCommon()->getStartDelay() > 0); // index 0 is loaded by now
        }
        section->load(store);
    }
    reset();
}

bool Settings::save(Servers *servers)
{
    std::lock_guard guard(passLock);
    return saveLocked(servers);
}

bool Settings::saveLocked(Servers *servers)
{
    // After closing, a late save counts as a success and opens no store.
    if (closed)
        return true;
    std::unique_ptr<SettingsStore> store;
    try {
        store = openStore();
    } catch (const StoreError &error) {
        setLastError(error.message());
        return false;
    }
    return saveToLocked(store.get(), servers, false);
}

bool Settings::saveTo(SettingsStore *store, Servers *servers, bool exporting)
{
    std::lock_guard guard(passLock);
    return saveToLocked(store, servers, exporting);
}

bool Settings::saveToLocked(SettingsStore *store, Servers *servers, bool exporting)
{
    if (closed)
        return true;
    if (!store)
        return false;

    if (!exporting) {
        // One changed secret re-writes every secret, in one chain.
        bool encryptedChange = false;
        // The marks are collected first and set in a second walk, because the loop below picks
        // sections by isModified(). After a changed proxy password only SettingsCommon may be
        // marked at first; then each section with a cipher is. An export writes every section
        // anyway and has to leave the marks alone.
        for (const auto &section : sections)
            encryptedChange = encryptedChange || (section && section->isEncryptedModified());
        if (encryptedChange)
            for (const auto &section : sections)
                if (section && section->hasCrypt())
                    section->setModified(true);
    }

    std::vector<SettingsBase *> written;
    bool failed = false;
    try {
        for (const auto &section : sections) {
            if (!section || !(exporting || section->isModified()))
                continue;
            if (section.get() == sections[ServerSection].get())
                static_cast<SettingsServer *>(section.get())->setServers(servers);
            // Entered before save() runs, so that the handler below finds the section that threw
            // at the back and can end its export mode.
            written.push_back(section.get());
            section->setExporting(exporting);
            const bool saved = section->save(store);
            section->setExporting(false);
            // A section that reports false does not end the pass: the others are still written,
            // and the result is false at the end.
            failed = failed || !saved;
        }
        if (!written.empty())
            store->updateFile();
    } catch (const std::exception &error) {
        const StoreError *storeError = dynamic_cast<const StoreError *>(&error);
        setLastError(storeError ? storeError->message() : QString::fromLocal8Bit(error.what()));
        if (!written.empty())
            written.back()->setExporting(false);
        // The written changes lived only in this store object: the next pass
        // writes them again.
        if (!exporting)
            for (SettingsBase *section : written)
                section->setModified(true);
        // A pass cut short leaves the chain part way, and the next one has to start it afresh.
        reset();
        return false;
    }
    setLastError(failed ? _("unknown error") : QString());
    reset();
    return !failed;
}

bool Settings::exportTo(const QString &path, Servers *servers)
{
    std::lock_guard guard(passLock);
    // When the old file cannot be removed, the return comes before the clean-up below, so that
    // file stays.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        setLastError(QStringLiteral("Cannot replace %1").arg(path));
        return false;
    }
    // No save into the normal store first: a save clears change marks, and the
    // main thread may be changing settings while this runs on another thread.
    bool exported = false;
    try {
        // The ini object lives only inside the try block, so it is gone before a failed file is
        // removed.
        MemIniFile ini(path);
        exported = saveToLocked(&ini, servers, true);
    } catch (const StoreError &error) {
        setLastError(error.message());
    }
    if (!exported) {
        QFile::remove(path);
        return false;
    }
    setLastError(QString());
    return true;
}

void Settings::saveAndClose(Servers *servers)
{
    {
        std::lock_guard guard(passLock);
        if (closed)
            return;
        saveLocked(servers); // a failure stays in getLastError()
        // Set even when the save failed, and still under the lock, so that a save pass waiting for
        // it finds the settings closed and writes nothing.
        closed = true;
    }
    // The accounts are freed only after the last save, which still needs them, and once closed
    // keeps later save passes away from them.
    if (!servers)
        return;
    servers->listview(nullptr);
    deleteAccounts(*servers);
}

void Settings::deleteAccounts(Servers &servers)
{
    // Going down from the end keeps the remaining indexes valid: three accounts go as 2, 1, 0.
    // Each leaves the collection before it is deleted, so no freed pointer stays in it.
    for (int i = servers.count() - 1; i >= 0; --i) {
        BasePropertyServer *server = servers.get(i);
        servers.remove(i);
        delete server;
    }
}
