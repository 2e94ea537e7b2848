#pragma once

#include <QString>

#include <functional>

// A copy of one file that replaces its target only when it is complete: the
// bytes go, chunk by chunk, into a temporary file beside the target, which
// commit() renames over it. A file is never copied onto itself (also not
// through another path or a hard link). The copy keeps the source's permission
// bits, so a program stays executable.
class FileCopy
{
public:
    // (total size, bytes copied so far); false cancels the copy.
    using Progress = std::function<bool(qint64 total, qint64 copied)>;

    FileCopy(const QString &source, const QString &target);
    // Removes the temporary file of a copy that was not committed.
    ~FileCopy();
    FileCopy(const FileCopy &) = delete;
    FileCopy &operator=(const FileCopy &) = delete;

    // Copies into the temporary file; progress runs before the first chunk and
    // after each one. False with errorCode() and errorText() on failure.
    bool copy(const Progress &progress = {});
    // Puts the copy in the target's place.
    bool commit();
    void discard();

    // The system's error number of the failed step (ECANCELED for a cancelled
    // copy, EINVAL for a copy onto itself); 0 when none failed.
    int errorCode() const { return error; }
    const QString &errorText() const { return errorReason; }

    // Both paths name one existing file.
    static bool isSameFile(const QString &first, const QString &second);

private:
    bool fail(int code, const QString &reason = {});

    const QString source;
    const QString target;
    QString staged;
    int error = 0;
    QString errorReason;
};
