#include "About/AboutInfo.h"

#include "Data/Server/ServerTexts.h"
#include "Helper/StringHelper.h"

namespace AboutInfo {
namespace {

// The program installs one translator for every layer.
QString _(const char *text)
{
    return ServerTexts::_(text);
}

// Fills the "%s" of a translated pattern in order; the arguments are never
// searched for further placeholders.
QString formatted(const QString &pattern, const QStringList &arguments)
{
    QString text;
    int next = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('s')) {
            text += arguments.value(next++);
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

} // namespace

QString versionLine(const QString &versionText, bool beta, bool debug, int build, bool is64Bit)
{
    QString version = versionText;
    if (beta)
        version += QStringLiteral(" Beta");
    if (debug)
        version += QStringLiteral(" Debug");
    return formatted(_("Version %s (Build %s)"), {version, QString::number(build)}) + QLatin1Char(' ')
           + (is64Bit ? QStringLiteral("64bit") : QStringLiteral("32bit"));
}

QList<InfoRow> fixedRows(const QString &systemDescription, const std::vector<LibraryVersions::Library> &libraries,
                         const QStringList &securityProducts)
{
    QList<InfoRow> rows{{_("System Version"), systemDescription}};
    for (const LibraryVersions::Library &library : libraries)
        rows.append({formatted(_("%s Version"), {library.name}), library.version});
    rows.append({_("Security Software"), securityProducts.value(0)});
    for (int i = 1; i < securityProducts.size(); ++i)
        rows.append({QString(), securityProducts[i]});
    return rows;
}

QList<InfoRow> statisticsRows(const Statistics &statistics)
{
    QString memory;
    if (statistics.memory.known) {
        memory = QStringLiteral("%1 (%2 %3)").arg(StringHelper::formatSize(statistics.memory.total),
                                                  StringHelper::formatSize(statistics.memory.available), _("free"));
    }
    QString process;
    if (statistics.process.known) {
        process = QStringLiteral("%1 (max %2)").arg(StringHelper::formatSize(statistics.process.resident),
                                                    StringHelper::formatSize(statistics.process.peakResident));
    }
    return {
        {_("Memory Configuration"), memory},
        {_("Velmorant Memory Usage"), process},
        {_("Heap Memory Usage"), StringHelper::formatSize(statistics.heapInUse)},
        {_("Mails queried since program start"), QString::number(statistics.queriedMails)},
        {_("Mails deleted since program start"), QString::number(statistics.deletedMails)},
    };
}

Statistics currentStatistics(int queriedMails, int deletedMails)
{
    return {SystemInfo::systemMemory(), SystemInfo::processMemory(), SystemInfo::heapInUse(), queriedMails,
            deletedMails};
}

} // namespace AboutInfo
