/*
 * Serves the program's version data from one shared instance. The getters of stored values call
 * load() first, which fills them on first use from build constants and the executable's file date;
 * the others answer without it.
 */
#include "Services/VersionInfo.h"

#include "Services/VersionConfig.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>

VersionInfo &VersionInfo::instance()
{
    static VersionInfo info; // built once, thread-safe
    return info;
}

void VersionInfo::load()
{
    // Once loaded the values never change, so readers need no lock.
    std::call_once(m_loaded, [this] {
        m_versionText = QStringLiteral("%1.%2").arg(VELMORANT_VERSION_MAJOR).arg(VELMORANT_VERSION_MINOR);
        m_build = VELMORANT_BUILD_NUMBER;
        m_beta = VELMORANT_PRERELEASE != 0;
        const QString path = QCoreApplication::applicationFilePath();
        const QFileInfo file(path);
        // If the path is empty or the file is missing, m_fileDate stays 0 for the rest of the run,
        // because call_once does not repeat a completed load.
        if (!path.isEmpty() && file.exists()) {
            const QDate day = file.lastModified().toUTC().date();
            // Whole days only, the time of day is dropped: 1900-01-01 gives 2.
            m_fileDate = static_cast<double>(QDate(1899, 12, 30).daysTo(day));
        }
    });
}

QString VersionInfo::getVersionText()
{
    load();
    return m_versionText;
}

qint32 VersionInfo::getBuild()
{
    load();
    return m_build;
}

double VersionInfo::getFileDate()
{
    load();
    return m_fileDate;
}

bool VersionInfo::isBeta()
{
    load();
    return m_beta;
}

bool VersionInfo::is64Bit() const { return sizeof(void *) == 8; }

bool VersionInfo::isDebug() const
{
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

QString VersionInfo::getCopyright() const
{
    return QStringLiteral("Copyright \u00a9 Kestrovan. Velmorant 2 mail notifier.");
}
