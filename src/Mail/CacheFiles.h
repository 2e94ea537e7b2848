#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The file operations of the mail cache, on plain POSIX calls: the cache reads
// and writes thousands of small files, and needs to know which file it read.
namespace CacheFiles {

// Which file a path named when it was read: a save puts a new file in its place.
struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
};

struct Contents
{
    QByteArray bytes;
    Identity identity;
    qint64 modifiedMs = 0; // last write, milliseconds since the Unix epoch
};

// The whole of a regular file; nullopt when it cannot be opened or read.
std::optional<Contents> read(const QString &path);

// Writes the file (mode 0600) unnamed and links it in, or writes a temporary
// file beside the path and renames it over the path. No flush to disk: what the
// cache holds can be fetched again, and a crash leaves either the old file or
// the new one, never half of one. On failure errno tells why (ENOENT or ENOTDIR
// when the folder is missing).
bool writeAtomically(const QString &path, QByteArrayView bytes);
// Tests write the classic way too (false) or try unnamed files again (true).
void setUnnamedFilesForTesting(bool tried);

enum class InPlace { NotOpened, Written, Failed };
// Overwrites bytes of an existing regular file at the offset.
InPlace writeInPlace(const QString &path, qint64 offset, QByteArrayView bytes);

// Deletes the file only while the path still names the one that was read.
bool removeIfSame(const QString &path, const Identity &identity);

// Deletes the temporary files that saves in the folder left behind (a crash
// between writing and renaming). Only while no save runs there.
void removeTemporaryFiles(const QString &folder);

// Creates the folder and its missing parents with mode 0700; true when it is a
// folder afterwards.
bool makeFolders(const QString &path);

} // namespace CacheFiles
