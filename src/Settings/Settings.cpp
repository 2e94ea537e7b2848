#include "Settings/Settings.h"

#include "Platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>

QString Settings::getIniFileName()
{
    return QDir(AppPaths::executableFolder()).filePath(QStringLiteral("velmorant.ini"));
}

bool Settings::isPortable()
{
    return QFileInfo::exists(getIniFileName());
}
