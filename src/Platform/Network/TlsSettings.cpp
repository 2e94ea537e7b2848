/*
 * Looks beside the executable for a CA bundle; a folder of that name counts as none.
 */
#include "Platform/Network/TlsSettings.h"

#include "Platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>

QString TlsSettings::defaultCaFile()
{
    const QString path = QDir(AppPaths::executableFolder()).filePath(QStringLiteral("cacert.pem"));
    return QFileInfo(path).isFile() ? path : QString();
}
