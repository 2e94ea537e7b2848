/*
 * Turns plain facts into the translated labels and the values of the about window. The row
 * builders depend only on their arguments and the translation; currentStatistics alone asks the
 * system, and its result is what statisticsRows expects. Rows carry no key, so whoever shows them
 * has to rely on their order.
 */
#include "About/AboutInfo.h"

#include "Platform/StringHelper.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/TextFormat.h"

namespace AboutInfo {
using Gettext::_;

QString versionLine(const QString &versionText, bool beta, bool debug, int build, bool is64Bit)
{
    QString version = versionText;
    if (beta)
        version += QStringLiteral(" Beta");
    if (debug)
        version += QStringLiteral(" Debug");
    return TextFormat::format(_("Version %s (Build %s)"), {version, build}) + QLatin1Char(' ')
           + (is64Bit ? QStringLiteral("64bit") : QStringLiteral("32bit"));
}

QList<InfoRow> fixedRows(const QString &systemDescription, const std::vector<LibraryVersions::Library> &libraries,
                         const QStringList &securityProducts)
{
    QList<InfoRow> rows{{_("System Version"), systemDescription}};
    for (const LibraryVersions::Library &library : libraries)
        rows.append({TextFormat::format(_("%s Version"), {library.name}), library.version});
    // QStringList::value gives an empty string when the list is empty, so this row is there even
    // without products. With two products the loop below adds one more row, without a label.
    rows.append({_("Security Software"), securityProducts.value(0)});
    for (int i = 1; i < securityProducts.size(); ++i)
        rows.append({QString(), securityProducts[i]});
    return rows;
}

QList<InfoRow> statisticsRows(const Statistics &statistics)
{
    // Stays empty when the figure is unknown; the row itself is still returned, so the rows after
    // it keep their places.
    QString memory;
    if (statistics.memory.known) {
        memory = QStringLiteral("%1 (%2 %3)")
                     .arg(StringHelper::formatSize(statistics.memory.total),
                          StringHelper::formatSize(statistics.memory.available), _("free"));
    }
    QString process;
    if (statistics.process.known) {
        process = QStringLiteral("%1 (max %2)")
                      .arg(StringHelper::formatSize(statistics.process.resident),
                           StringHelper::formatSize(statistics.process.peakResident));
    }
    // The same five rows in the same order for any input. The controller takes the labels once and
    // afterwards writes only the values by position, so a row must not be left out depending on
    // the figures.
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
