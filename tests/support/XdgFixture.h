#pragma once

#include "Platform/XdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// A temporary set of XDG folders: config home, one config dir, data home and
// one data dir, all below one temporary folder.
class XdgFixture
{
public:
    XdgFixture()
    {
        XdgFolders::setForTesting(
            XdgFolders::Folders{path("config"), {path("etc-xdg")}, path("data"), {path("usr-share")}, desktops});
    }
    ~XdgFixture() { XdgFolders::setForTesting(std::nullopt); }

    void setDesktops(const QStringList &names)
    {
        desktops = names;
        XdgFolders::setForTesting(
            XdgFolders::Folders{path("config"), {path("etc-xdg")}, path("data"), {path("usr-share")}, desktops});
    }

    QString path(const QString &relative) const { return root.filePath(relative); }

    void write(const QString &relative, const QByteArray &content) const
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(content);
    }

private:
    QTemporaryDir root;
    QStringList desktops;
};
