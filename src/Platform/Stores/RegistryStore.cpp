/*
 * Keeps settings as registry values in a hive that several processes may share. Reads are answered
 * from the hive in memory. Each change goes through change(), which alters that hive and also
 * queues the operation. updateFile replays the queue on a fresh reading of the file under a lock,
 * so the queue, not the hive in memory, decides what is written.
 */
#include "Platform/Stores/RegistryStore.h"

#include "Platform/PrivateFolders.h"
#include "Platform/Stores/StoreFile.h"
#include "Platform/XdgFolders.h"

#include <QFileInfo>
#include <QLockFile>

using RegistryText::Operation;
using RegistryText::Value;

const QString RegistryStore::programKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant");

QString RegistryStore::defaultHiveFile()
{
    return XdgFolders::configHome() + QStringLiteral("/Kestrovan/Velmorant/settings.reg");
}

RegistryStore::RegistryStore() : RegistryStore(defaultHiveFile()) {}

// readHive uses path, so path must stay declared before hive in the class: members are initialised
// in declaration order.
RegistryStore::RegistryStore(const QString &hiveFile, std::chrono::milliseconds lockTimeout)
    : path(hiveFile), lockTimeout(lockTimeout), hive(readHive())
{}

// A file is a list of operations; replaying them in order on an empty hive gives its contents.
RegistryText::Hive RegistryStore::readHive() const
{
    RegistryText::Hive result;
    if (const auto bytes = StoreFile::read(path))
        for (const Operation &operation : RegistryText::parse(*bytes).operations)
            RegistryText::apply(result, operation);
    return result;
}

QString RegistryStore::keyOf(const QString &section) { return programKey + u'\\' + section; }

const Value *RegistryStore::find(const QString &section, const QString &key) const
{
    const RegistryText::Key *values = hive.find(keyOf(section));
    return values ? values->find(key) : nullptr;
}

void RegistryStore::change(Operation operation)
{
    // Applied before the move, which leaves the operation's strings unspecified.
    RegistryText::apply(hive, operation);
    pending.append(std::move(operation));
}

QString RegistryStore::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Value *value = find(section, key);
    if (!value)
        return defaultValue;
    // DWORD values read as signed decimal text: 0xFFFFFFFF gives "-1", matching readInteger.
    return value->type == Value::Type::DWord ? QString::number(static_cast<qint32>(value->number)) : value->text;
}

void RegistryStore::writeString(const QString &section, const QString &key, const QString &value)
{
    change({Operation::Kind::SetValue, keyOf(section), key, Value{Value::Type::String, value, 0}});
}

qint32 RegistryStore::readInteger(const QString &section, const QString &key, qint32 defaultValue) const
{
    const Value *value = find(section, key);
    if (!value)
        return defaultValue;
    if (value->type == Value::Type::DWord)
        return static_cast<qint32>(value->number);
    bool ok = false;
    const int number = QStringView(value->text).trimmed().toInt(&ok, 10);
    return ok ? number : defaultValue;
}

void RegistryStore::writeInteger(const QString &section, const QString &key, qint32 value)
{
    // A negative number is stored as its 32-bit pattern, -1 as 0xFFFFFFFF, and readInteger casts
    // it back.
    change(
        {Operation::Kind::SetValue, keyOf(section), key, Value{Value::Type::DWord, {}, static_cast<quint32>(value)}});
}

void RegistryStore::eraseSection(const QString &section)
{
    // Deletes the subkeys of the section too, and is queued even when the section is absent here,
    // since the file may have gained it meanwhile.
    change({Operation::Kind::DeleteKey, keyOf(section), {}, {}});
}

void RegistryStore::deleteKey(const QString &section, const QString &key)
{
    change({Operation::Kind::DeleteValue, keyOf(section), key, {}});
}

bool RegistryStore::valueExists(const QString &section, const QString &key) const
{
    return find(section, key) != nullptr;
}

void RegistryStore::updateFile()
{
    // With nothing queued the file is neither written nor read again, so changes by other
    // processes stay unseen.
    if (pending.isEmpty())
        return;
    const QString folder = QFileInfo(path).absolutePath();
    if (!PrivateFolders::make(folder))
        throw StoreError(QStringLiteral("Cannot create the folder %1").arg(folder));

    // Held until the function returns, so reading, merging and writing form one step for processes
    // that use the same lock.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(static_cast<int>(lockTimeout.count())))
        throw StoreError(QStringLiteral("The settings file %1 is locked by another process").arg(path));

    // If another process wrote A=1 while this store queued B=2, the result holds both; for the
    // same value the queued change wins.
    RegistryText::Hive merged = readHive();
    for (const Operation &operation : pending)
        RegistryText::apply(merged, operation);
    StoreFile::writeAtomically(path, RegistryText::serialize(merged));
    // Brings other processes' changes into view. An exception before this point leaves the queue
    // intact, so a later call can try again.
    hive = std::move(merged);
    pending.clear();
}
