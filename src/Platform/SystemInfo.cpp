#include "Platform/SystemInfo.h"

#include <QFile>
#include <QList>

#include <cstddef>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's allocator statistics (its header is not installed with g++).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <sys/utsname.h>

namespace SystemInfo {
namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString unquoted(const QByteArray &raw)
{
    QByteArray value = raw.trimmed();
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front())
        return QString::fromUtf8(value);
    const char quote = value.front();
    value = value.mid(1, value.size() - 2);
    if (quote == '\'')
        return QString::fromUtf8(value);
    QByteArray plain;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        plain += value[i];
    }
    return QString::fromUtf8(plain);
}

// The kB figure of one "Key:   1234 kB" line of a /proc file, in bytes.
bool kilobyteField(const QByteArray &text, const QByteArray &key, quint64 &bytes)
{
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith(key + ':'))
            continue;
        const QList<QByteArray> parts = line.mid(key.size() + 1).simplified().split(' ');
        bool ok = false;
        const quint64 kilobytes = parts.value(0).toULongLong(&ok);
        if (!ok)
            return false;
        bytes = kilobytes * 1024;
        return true;
    }
    return false;
}

} // namespace

QString osReleaseValue(const QByteArray &osRelease, const QString &key)
{
    const QByteArray prefix = key.toUtf8() + '=';
    for (const QByteArray &line : osRelease.split('\n')) {
        if (line.startsWith(prefix))
            return unquoted(line.mid(prefix.size()));
    }
    return {};
}

QString describeSystem(const QByteArray &osRelease, const QString &kernelRelease, int pointerBits)
{
    QString name = osReleaseValue(osRelease, QStringLiteral("PRETTY_NAME"));
    if (name.isEmpty()) {
        name = QStringList{osReleaseValue(osRelease, QStringLiteral("NAME")),
                           osReleaseValue(osRelease, QStringLiteral("VERSION"))}
                   .join(QLatin1Char(' '))
                   .trimmed();
    }
    if (name.isEmpty())
        name = QStringLiteral("Linux");
    QString text = QStringLiteral("%1 %2bit").arg(name).arg(pointerBits);
    if (!kernelRelease.isEmpty())
        text += QStringLiteral(" (kernel %1)").arg(kernelRelease);
    return text;
}

QString systemDescription()
{
    QByteArray osRelease = readFile(QStringLiteral("/etc/os-release"));
    if (osRelease.isEmpty())
        osRelease = readFile(QStringLiteral("/usr/lib/os-release"));
    utsname names{};
    const QString kernel = uname(&names) == 0 ? QString::fromUtf8(names.release) : QString();
    return describeSystem(osRelease, kernel, int(sizeof(void *) * 8));
}

Memory parseMemInfo(const QByteArray &memInfo)
{
    Memory memory;
    memory.known = kilobyteField(memInfo, "MemTotal", memory.total)
                   && (kilobyteField(memInfo, "MemAvailable", memory.available)
                       || kilobyteField(memInfo, "MemFree", memory.available));
    if (!memory.known)
        return {};
    return memory;
}

Memory systemMemory() { return parseMemInfo(readFile(QStringLiteral("/proc/meminfo"))); }

ProcessMemory parseProcessStatus(const QByteArray &status)
{
    ProcessMemory memory;
    memory.known =
        kilobyteField(status, "VmRSS", memory.resident) && kilobyteField(status, "VmHWM", memory.peakResident);
    if (!memory.known)
        return {};
    return memory;
}

ProcessMemory processMemory() { return parseProcessStatus(readFile(QStringLiteral("/proc/self/status"))); }

quint64 heapInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer's allocator replaces the C library's, whose figures then stand still.
    return quint64(__sanitizer_get_current_allocated_bytes());
#endif
    const struct mallinfo2 info = mallinfo2();
    return quint64(info.uordblks) + quint64(info.hblkhd);
}

} // namespace SystemInfo
