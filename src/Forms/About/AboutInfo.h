#pragma once

#include "Platform/LibraryVersions.h"
#include "Platform/SystemInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// The texts of the about window, built from given facts so that they can be
// checked without the system they describe.
namespace AboutInfo {

struct InfoRow
{
    QString label; // translated
    QString value;
    bool operator==(const InfoRow &) const = default;
};

// "Version 2.3 Beta (Build 14) 32bit".
QString versionLine(const QString &versionText, bool beta, bool debug, int build, bool is64Bit);

// The rows computed once per showing: the system, the libraries, then one row
// per security product (the first labelled "Security Software", the others with
// an empty label; a single empty one without products).
QList<InfoRow> fixedRows(const QString &systemDescription, const std::vector<LibraryVersions::Library> &libraries,
                         const QStringList &securityProducts);

struct Statistics
{
    SystemInfo::Memory memory;
    SystemInfo::ProcessMemory process;
    quint64 heapInUse = 0;
    int queriedMails = 0;
    int deletedMails = 0;
};
// The rows refreshed every second: memory of the system and of the program,
// heap in use, mails queried and deleted. Unknown figures stay empty.
QList<InfoRow> statisticsRows(const Statistics &statistics);

// The statistics of this process and system with the given counters.
Statistics currentStatistics(int queriedMails, int deletedMails);

} // namespace AboutInfo
