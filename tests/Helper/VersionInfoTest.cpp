/*
 * Compares VersionInfo with independent sources: the build's macros, the size of a pointer and the
 * status of the running executable.
 */
#include "Services/VersionConfig.h"
#include "Services/VersionInfo.h"

#include <QCoreApplication>
#include <QDate>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(VersionInfo, VersionAndBuildComeFromTheBuildSettings)
{
    VersionInfo &info = VersionInfo::instance();
    EXPECT_EQ(info.getVersionText(), QStringLiteral("%1.%2").arg(VELMORANT_VERSION_MAJOR).arg(VELMORANT_VERSION_MINOR));
    EXPECT_EQ(info.getBuild(), VELMORANT_BUILD_NUMBER);
    EXPECT_EQ(info.isBeta(), VELMORANT_PRERELEASE != 0);
    EXPECT_EQ(info.is64Bit(), sizeof(void *) == 8);
    EXPECT_FALSE(info.getCopyright().isEmpty());
    EXPECT_FALSE(info.getCopyright().contains(u'\n'));
}

TEST(VersionInfo, FileDateIsTheExecutablesModificationDayInUtc)
{
    struct stat status = {};
    ASSERT_EQ(::stat(QCoreApplication::applicationFilePath().toLocal8Bit().constData(), &status), 0);
    // The day depends on the time zone: a file changed at 23:30 UTC already belongs to the next
    // day at UTC+2. The result is then counted in days from 30 December 1899.
    const QDate day = QDateTime::fromSecsSinceEpoch(status.st_mtime, Qt::UTC).date();
    EXPECT_EQ(VersionInfo::instance().getFileDate(), double(QDate(1899, 12, 30).daysTo(day)));
}
