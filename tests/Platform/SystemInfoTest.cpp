#include "Platform/LibraryVersions.h"
#include "Platform/SystemInfo.h"

#include "support/SystemFixtures.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <openssl/crypto.h>

#include <memory>
#include <vector>

namespace {

TEST(SystemInfo, DescriptionFromOsReleaseKernelAndBitness)
{
    EXPECT_EQ(SystemInfo::describeSystem(systemFixture("os-release-debian"), QStringLiteral("6.1.0-13-amd64"), 64),
              QStringLiteral("Debian GNU/Linux 12 (bookworm) 64bit (kernel 6.1.0-13-amd64)"));
    EXPECT_EQ(SystemInfo::describeSystem(systemFixture("os-release-no-pretty-name"), QStringLiteral("5.10.0"), 32),
              QStringLiteral("Sample Linux 3.1 \"Quoted\" Edition 32bit (kernel 5.10.0)"));
    EXPECT_EQ(SystemInfo::describeSystem(QByteArray(), QString(), 64), QStringLiteral("Linux 64bit"));
}

TEST(SystemInfo, OsReleaseValuesAreUnquotedAndMatchedByWholeKey)
{
    const QByteArray text = "NAME_EXTRA=wrong\nNAME=\"A \\\\ B\"\nID='single \"quoted\"'\nEMPTY=\n";
    EXPECT_EQ(SystemInfo::osReleaseValue(text, QStringLiteral("NAME")), QStringLiteral("A \\ B"));
    EXPECT_EQ(SystemInfo::osReleaseValue(text, QStringLiteral("ID")), QStringLiteral("single \"quoted\""));
    EXPECT_EQ(SystemInfo::osReleaseValue(text, QStringLiteral("EMPTY")), QString());
    EXPECT_EQ(SystemInfo::osReleaseValue(text, QStringLiteral("MISSING")), QString());
}

TEST(SystemInfo, MemoryFromMeminfo)
{
    const SystemInfo::Memory memory = SystemInfo::parseMemInfo(systemFixture("meminfo"));
    EXPECT_TRUE(memory.known);
    EXPECT_EQ(memory.total, 16315780ULL * 1024);
    EXPECT_EQ(memory.available, 9437184ULL * 1024);
    // Kernels before 3.14 have no MemAvailable: the free memory stands in.
    const SystemInfo::Memory old = SystemInfo::parseMemInfo(systemFixture("meminfo-old-kernel"));
    EXPECT_TRUE(old.known);
    EXPECT_EQ(old.available, 524288ULL * 1024);
    EXPECT_FALSE(SystemInfo::parseMemInfo("MemTotal: lots kB\nMemFree: 1 kB\n").known);
    EXPECT_FALSE(SystemInfo::parseMemInfo(QByteArray()).known);
}

TEST(SystemInfo, ProcessMemoryFromStatus)
{
    const SystemInfo::ProcessMemory memory = SystemInfo::parseProcessStatus(systemFixture("status"));
    EXPECT_TRUE(memory.known);
    EXPECT_EQ(memory.resident, 153600ULL * 1024);
    EXPECT_EQ(memory.peakResident, 204800ULL * 1024);
    EXPECT_FALSE(SystemInfo::parseProcessStatus("VmRSS:\t 10 kB\n").known);
}

TEST(SystemInfo, ThisMachineAndProcessAreRead)
{
    EXPECT_TRUE(SystemInfo::systemDescription().contains(QStringLiteral("64bit (kernel ")));
    const SystemInfo::Memory memory = SystemInfo::systemMemory();
    EXPECT_TRUE(memory.known);
    EXPECT_GT(memory.total, memory.available);
    const SystemInfo::ProcessMemory process = SystemInfo::processMemory();
    EXPECT_TRUE(process.known);
    EXPECT_GE(process.peakResident, process.resident);
}

TEST(SystemInfo, HeapInUseGrowsWithAnAllocation)
{
    const quint64 before = SystemInfo::heapInUse();
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 64; ++i)
        blocks.emplace_back(new char[4096]);
    EXPECT_GE(SystemInfo::heapInUse(), before + 64 * 4096);
}

TEST(LibraryVersions, EachLibraryAnswersWithItsRunningVersion)
{
    const std::vector<LibraryVersions::Library> libraries = LibraryVersions::inUse();
    QStringList names;
    for (const LibraryVersions::Library &library : libraries) {
        names.append(library.name);
        EXPECT_FALSE(library.version.isEmpty()) << library.name.toStdString();
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Qt"), QStringLiteral("OpenSSL"), QStringLiteral("c-ares"),
                                  QStringLiteral("libcurl"), QStringLiteral("zlib")}));
    EXPECT_EQ(libraries[0].version, QString::fromLatin1(qVersion()));
    EXPECT_EQ(libraries[1].version, QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)));
}

} // namespace
