#pragma once

#include <QByteArray>
#include <QString>

// What the about window says about the system: the distribution, the kernel and
// the memory, read from os-release and /proc. Each reader has a form that takes
// the file's text, so that tests give their own.
namespace SystemInfo {

// A value of an os-release file ("KEY=value", the value possibly quoted with
// backslash escapes); empty when the key is missing.
QString osReleaseValue(const QByteArray &osRelease, const QString &key);

// "Debian GNU/Linux 12 (bookworm) 64bit (kernel 6.1.0-13-amd64)": the pretty name
// (else name and version, else "Linux"), the bitness and the kernel release.
QString describeSystem(const QByteArray &osRelease, const QString &kernelRelease, int pointerBits);
QString systemDescription(); // of this machine

struct Memory
{
    bool known = false;
    quint64 total = 0;     // bytes
    quint64 available = 0; // bytes
};
// From the text of /proc/meminfo: MemTotal and MemAvailable (MemFree on old kernels).
Memory parseMemInfo(const QByteArray &memInfo);
Memory systemMemory();

struct ProcessMemory
{
    bool known = false;
    quint64 resident = 0;     // bytes
    quint64 peakResident = 0; // bytes
};
// From the text of /proc/<pid>/status: VmRSS and VmHWM.
ProcessMemory parseProcessStatus(const QByteArray &status);
ProcessMemory processMemory(); // of this process

// Bytes the allocator has handed out and not yet taken back.
quint64 heapInUse();

} // namespace SystemInfo
