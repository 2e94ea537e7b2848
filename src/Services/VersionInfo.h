#pragma once

#include <QString>

#include <mutex>

// The program's own version data: the values CMake generated for this build and
// the date of the running executable file.
class VersionInfo
{
public:
    static VersionInfo &instance();

    // "major.minor".
    QString getVersionText();
    qint32 getBuild();
    // The executable's modification date in UTC, as a day count since
    // 1899-12-30; 0 when the file cannot be read.
    double getFileDate();
    bool isBeta();
    bool is64Bit() const;
    bool isDebug() const;
    QString getCopyright() const;

private:
    VersionInfo() = default;
    void load();

    std::once_flag m_loaded;
    QString m_versionText;
    qint32 m_build = 0;
    bool m_beta = false;
    double m_fileDate = 0.0;
};
