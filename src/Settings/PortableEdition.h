#pragma once

#include "Platform/Threadhelper.h"

#include <QString>

#include <memory>
#include <vector>

class FileCopy;
class UiHooks;

// Writes or updates a portable edition in a folder on its own thread: the
// program file, cacert.pem when there is one, the sound files in use and
// (unless the configuration is kept) velmorant.ini with the current settings.
//
// Every file goes to a temporary name first and replaces its old version only
// once all of them are complete, so a failed or cancelled run leaves an earlier
// edition as it was and a new folder without a partial edition. The thread
// never waits for the main thread: its caption updates and reports are queued
// there, so quitting can cancel and wait for it at any moment.
class PortableEdition : public ThreadHelper::Thread
{
public:
    // Main thread: shows the first caption and starts the thread. The edition
    // belongs to the running ones until its end has been handled. Its caption
    // and reports go to the user interface, which outlives it.
    static void start(UiHooks &ui, const QString &targetDir, bool keepConfiguration);
    // Main thread: cancels every running edition and waits for it to end.
    static void cancelAll();
    static int runningCount();

    // The folder, a "/" unless it ends with one, and the name.
    static QString joinPath(const QString &folder, const QString &name);

    ~PortableEdition() override;

protected:
    void execute() override;

private:
    PortableEdition(UiHooks &ui, int id, const QString &targetDir, bool keepConfiguration);

    bool copyFile(const QString &sourceDir, const QString &name);
    bool copySoundFiles();
    bool commitAll();
    void discardAll();
    void updateCaption();
    QString captionText() const;

    void reportSuccess();
    void reportCopyFailure();
    void reportExportFailure();
    void reportFailure(QString text);
    static void onTerminate(int id);

    UiHooks &ui;
    const int id;
    const QString targetDir; // ends with "/"
    QString currentFile;
    int percent = 0;
    int systemError = 0;
    QString systemReason;
    const bool keepConfiguration;
    struct StagedFile
    {
        QString name;
        std::unique_ptr<FileCopy> copy;
    };
    std::vector<StagedFile> staged; // complete, waiting for the others
};
