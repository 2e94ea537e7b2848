/*
 * Checks the text rows of the about information against literal inputs and fixture texts, so the
 * results do not depend on the machine running the tests. The version line is tested by itself;
 * the fixed rows and the statistics rows are compared as whole lists, which pins their order as
 * well as their wording. PrintTo stands in namespace AboutInfo so that GoogleTest finds it by
 * argument-dependent lookup.
 */
#include "About/AboutInfo.h"

#include "Platform/StringHelper.h"
#include "Platform/SecurityCenter.h"

#include "support/SystemFixtures.h"

#include <gtest/gtest.h>

using AboutInfo::InfoRow;

namespace AboutInfo {
// Readable rows in failure messages.
void PrintTo(const InfoRow &row, std::ostream *out)
{
    *out << '"' << row.label.toStdString() << "\" = \"" << row.value.toStdString() << '"';
}
} // namespace AboutInfo

namespace {

TEST(AboutInfo, VersionLineWithItsMarks)
{
    struct Case
    {
        bool beta, debug;
        int build;
        bool is64Bit;
        const char *expected;
    };
    // The marks are independent of each other, Beta comes before Debug, and a build number of 0 is
    // still printed.
    for (const Case &c : {Case{true, false, 14, false, "Version 2.3 Beta (Build 14) 32bit"},
                          Case{false, false, 7, true, "Version 2.3 (Build 7) 64bit"},
                          Case{true, true, 0, true, "Version 2.3 Beta Debug (Build 0) 64bit"}})
        EXPECT_EQ(AboutInfo::versionLine(QStringLiteral("2.3"), c.beta, c.debug, c.build, c.is64Bit),
                  QString::fromLatin1(c.expected));
    // A "%s" inside the version text is not a placeholder.
    EXPECT_EQ(AboutInfo::versionLine(QStringLiteral("2.%s"), false, false, 1, true),
              QStringLiteral("Version 2.%s (Build 1) 64bit"));
}

TEST(AboutInfo, FixedRowsFromGivenSystemLibrariesAndThreeProducts)
{
    const QString system =
        SystemInfo::describeSystem(systemFixture("os-release-debian"), QStringLiteral("6.1.0-13-amd64"), 64);
    // The expected rows show how the states read: 0x1000 gives ON, 0x0000 gives OFF and 0x1100
    // gives ON/MS. The class a product is filed under supplies the AV or FW prefix.
    SecurityCenter::ClassResults products;
    products[SecurityCenter::AntiVirus] = {{QStringLiteral("One"), 0x1000}, {QStringLiteral("Two"), 0x0000}};
    products[SecurityCenter::Firewall] = {{QStringLiteral("Three"), 0x1100}};
    const QList<InfoRow> rows = AboutInfo::fixedRows(
        system, {{QStringLiteral("Qt"), QStringLiteral("6.4.2")}, {QStringLiteral("zlib"), QStringLiteral("1.2.13")}},
        SecurityCenter::formatProducts(products));
    // Each library name gains " Version" as its label. Only the first product carries the
    // "Security Software" label; the following ones have an empty label and so continue that row.
    const QList<InfoRow> expected{
        {QStringLiteral("System Version"),
         QStringLiteral("Debian GNU/Linux 12 (bookworm) 64bit (kernel 6.1.0-13-amd64)")},
        {QStringLiteral("Qt Version"), QStringLiteral("6.4.2")},
        {QStringLiteral("zlib Version"), QStringLiteral("1.2.13")},
        {QStringLiteral("Security Software"), QStringLiteral("One (AV=ON)")},
        {QString(), QStringLiteral("Two (AV=OFF)")},
        {QString(), QStringLiteral("Three (FW=ON/MS)")},
    };
    EXPECT_EQ(rows, expected);
}

TEST(AboutInfo, WithoutProductsTheSecurityRowIsEmpty)
{
    const QList<InfoRow> rows = AboutInfo::fixedRows(QStringLiteral("Linux 64bit"), {}, {});
    // An assertion rather than an expectation, since the next line indexes rows[1] and must not
    // run on a shorter list.
    ASSERT_EQ(rows.size(), 2);
    // The outer parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(rows[1], (InfoRow{QStringLiteral("Security Software"), QString()}));
}

TEST(AboutInfo, StatisticsFromGivenMeminfoAndStatus)
{
    AboutInfo::Statistics statistics;
    statistics.memory = SystemInfo::parseMemInfo(systemFixture("meminfo"));
    statistics.process = SystemInfo::parseProcessStatus(systemFixture("status"));
    statistics.heapInUse = 1536;
    statistics.queriedMails = 42;
    statistics.deletedMails = 3;
    const QList<InfoRow> rows = AboutInfo::statisticsRows(statistics);
    // The memory figures are in kB, so they are multiplied by 1024 to get bytes; ULL is needed
    // because 16315780 * 1024 does not fit in 32 bits. The heap figure is already in bytes and
    // goes in unscaled.
    const QList<InfoRow> expected{
        {QStringLiteral("Memory Configuration"),
         QStringLiteral("%1 (%2 free)")
             .arg(StringHelper::formatSize(16315780ULL * 1024), StringHelper::formatSize(9437184ULL * 1024))},
        {QStringLiteral("Velmorant Memory Usage"),
         QStringLiteral("%1 (max %2)")
             .arg(StringHelper::formatSize(150ULL * 1024 * 1024), StringHelper::formatSize(200ULL * 1024 * 1024))},
        {QStringLiteral("Heap Memory Usage"), StringHelper::formatSize(1536)},
        {QStringLiteral("Mails queried since program start"), QStringLiteral("42")},
        {QStringLiteral("Mails deleted since program start"), QStringLiteral("3")},
    };
    EXPECT_EQ(rows, expected);
    // The expected values come from formatSize too, so a wrong unit there would pass the
    // comparison above. These two checks look at the finished text instead.
    EXPECT_TRUE(rows[0].value.contains(QStringLiteral("GiB")));
    EXPECT_TRUE(rows[1].value.contains(QStringLiteral("150")));
}

TEST(AboutInfo, UnknownMemoryFiguresStayEmpty)
{
    // With default statistics the two memory values are blank, while a mail count of zero is a
    // real figure and shows as "0".
    const QList<InfoRow> rows = AboutInfo::statisticsRows({});
    EXPECT_TRUE(rows[0].value.isEmpty());
    EXPECT_TRUE(rows[1].value.isEmpty());
    EXPECT_EQ(rows[3].value, QStringLiteral("0"));
}

} // namespace
