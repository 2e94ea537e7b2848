/*
 * Copies the running program, its certificate file, the sound files and, if wanted, the exported
 * settings into a folder, on a thread of its own with progress in the main window's caption.
 * Copies are staged first, and commitAll puts them in place only when every one has succeeded; a
 * cancel or failure before that discards them all. The main thread owns the list of editions:
 * start adds one, the thread queues onTerminate as its last act to have itself removed, and
 * cancelAll stops and waits for those still there.
 */
#include "Settings/PortableEdition.h"

#include "Accounts/GarbageCollector.h"
#include "Platform/MainThreadCall.h"
#include "Accounts/Servers.h"
#include "Platform/AppPaths.h"
#include "Platform/FileCopy.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Settings/SettingsTexts.h"
#include "Settings/UiHooks.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using SettingsTexts::_;

namespace {

const QString iniName = QStringLiteral("velmorant.ini");

// Main thread only.
std::vector<std::unique_ptr<PortableEdition>> &running()
{
    static std::vector<std::unique_ptr<PortableEdition>> editions;
    return editions;
}
// Counts up with each edition, so a late onTerminate for a cancelled one finds no entry instead of
// hitting a newer edition.
int lastId = 0;

void queueCaption(UiHooks &ui, const QString &text)
{
    // The text is captured by value because the call may run after this function has returned. The
    // interface is captured by reference and has to outlive the queued call.
    MainThreadCall::run([&ui, text] { ui.setMainWindowCaption(text); });
}

void queueMessage(UiHooks &ui, const QString &text, unsigned flags)
{
    MainThreadCall::run([&ui, text, flags] { ui.showMessage(text, flags, MessageCodes::ImagePortableEdition); });
}

// "/snd/ding.wav" splits into "/snd/" and "ding.wav". For a plain "ding.wav" lastIndexOf gives -1,
// so the name is the whole text and the folder is empty.
QString fileNameOf(const QString &path) { return path.sliced(path.lastIndexOf(u'/') + 1); }

QString folderOf(const QString &path) { return path.first(path.lastIndexOf(u'/') + 1); }

} // namespace

void PortableEdition::start(UiHooks &ui, const QString &targetDir, bool keepConfiguration)
{
    auto edition = std::unique_ptr<PortableEdition>(new PortableEdition(ui, ++lastId, targetDir, keepConfiguration));
    edition->updateCaption(); // before the first file
    // Taken before the list becomes the owner. The edition is listed before its thread runs, so
    // that cancelAll and onTerminate can find it.
    PortableEdition *thread = edition.get();
    running().push_back(std::move(edition));
    // Qualified because the static start of this class hides the inherited one.
    thread->Thread::start();
}

void PortableEdition::cancelAll()
{
    // All are told to stop before the first is waited for, so they wind down side by side and not
    // one after the other.
    for (const auto &edition : running())
        edition->terminate();
    running().clear(); // each destructor waits for its thread
}

int PortableEdition::runningCount() { return static_cast<int>(running().size()); }

void PortableEdition::onTerminate(int id)
{
    auto &editions = running();
    const auto edition =
        std::find_if(editions.begin(), editions.end(), [id](const auto &item) { return item->id == id; });
    if (edition == editions.end())
        return; // cancelled meanwhile
    (*edition)->ui.setMainWindowCaption(QString());
    // Frees the edition. Its destructor waits for the thread, which has no work left after queuing
    // this call.
    editions.erase(edition);
}

QString PortableEdition::joinPath(const QString &folder, const QString &name)
{
    // An empty folder gives a path in the root: "" and "ding.wav" become "/ding.wav", which
    // copySoundFiles counts on.
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

PortableEdition::PortableEdition(UiHooks &ui, int id, const QString &targetDir, bool keepConfiguration)
    : Thread(QStringLiteral("PortableEditionThread")), ui(ui), id(id),
      targetDir(targetDir.endsWith(u'/') ? targetDir : targetDir + u'/'), keepConfiguration(keepConfiguration)
{}

// The wait has to happen here and not in the base class's destructor, as execute uses members that
// are gone by then.
PortableEdition::~PortableEdition() { terminateAndWait(); }

void PortableEdition::execute()
{
    const QString sourceDir = AppPaths::executableFolder();
    systemError = 0;

    // The program file under its own name; the shared libraries are the system's.
    QStringList programFiles{QFileInfo(QCoreApplication::applicationFilePath()).fileName()};
    // This file is optional. It is listed only when present, because a listed file that cannot be
    // copied fails the whole edition.
    if (QFileInfo::exists(joinPath(sourceDir, QStringLiteral("cacert.pem"))))
        programFiles.append(QStringLiteral("cacert.pem"));
    bool copied = true;
    // After the first failure the remaining names are skipped, so currentFile still holds the
    // failing one for the message.
    for (const QString &name : programFiles)
        copied = copied && copyFile(sourceDir, name);
    copied = copied && copySoundFiles();

    // Asked before the result of the copying: a cancelled copy also counts as not copied and would
    // be reported to the user as an error.
    if (isTerminated()) {
        discardAll();
    } else if (!copied) {
        discardAll();
        reportCopyFailure();
    } else {
        currentFile = iniName;
        percent = 0;
        updateCaption();
        bool exported = true;
        if (!keepConfiguration) {
            // Beside the others, replacing the old file only with the rest.
            const QString stagedIni = joinPath(
                targetDir, QStringLiteral(".velmorant.ini.%1.%2").arg(QCoreApplication::applicationPid()).arg(id));
            GlobalSettings *settings = GlobalSettings::instance;
            exported = settings && settings->exportTo(stagedIni);
            // The exported file has a name made of process id and edition id, such as
            // ".velmorant.ini.4711.2". It is copied once more through FileCopy so that commitAll
            // treats it like the other files.
            if (exported) {
                auto ini = std::make_unique<FileCopy>(stagedIni, joinPath(targetDir, iniName));
                exported = ini->copy();
                QFile::remove(stagedIni);
                if (exported)
                    staged.push_back({iniName, std::move(ini)});
                else {
                    systemError = ini->errorCode();
                    systemReason = ini->errorText();
                }
            }
        }
        // The last point at which a cancel takes effect; commitAll does not ask again.
        if (isTerminated()) {
            discardAll();
        } else if (!exported) {
            discardAll();
            reportExportFailure();
        } else if (!commitAll()) {
            discardAll();
            reportCopyFailure();
        } else {
            reportSuccess();
        }
    }
    // Only the id goes into the queued call, not this: cancelAll may have destroyed the edition
    // before the main thread gets to it.
    MainThreadCall::run([id = id] { onTerminate(id); });
}

bool PortableEdition::copyFile(const QString &sourceDir, const QString &name)
{
    if (name.isEmpty())
        return true;
    currentFile = name;
    percent = 0;
    updateCaption();
    auto copy = std::make_unique<FileCopy>(joinPath(sourceDir, name), joinPath(targetDir, name));
    const bool copied = copy->copy([this](qint64 total, qint64 done) {
        // Whole percent, rounded down: 150 of 400 bytes give 37. A total of 0 gives 0 and avoids
        // the division.
        const int now = total > 0 ? static_cast<int>(done * 100 / total) : 0;
        // The callback can come far more often than the number changes; without this test each
        // call would queue a caption.
        if (now != percent) {
            percent = now;
            updateCaption();
        }
        // A false return is how a cancel reaches a copy in progress.
        return !isTerminated();
    });
    if (!copied) {
        systemError = copy->errorCode();
        systemReason = copy->errorText();
        return false;
    }
    staged.push_back({name, std::move(copy)});
    return true;
}

bool PortableEdition::copySoundFiles()
{
    QStringList sounds;
    if (GlobalSettings *settings = GlobalSettings::instance) {
        sounds.append(settings->getCommon()->getSoundName());
        // An account the main thread deletes meanwhile stays alive while this
        // thread is registered with the garbage collector.
        GarbageCollector *collector = settings->getGarbageCollector();
        const ThreadRegistry::ThreadId user = ThreadRegistry::currentId();
        collector->lock(user);
        Servers *servers = settings->getServers();
        for (int i = 0; i < servers->count(); ++i)
            if (const BasePropertyServer *server = servers->get(i))
                sounds.append(server->getSoundName());
        // Only the collected names are needed from here on, so the collector is not held up during
        // the slower copying.
        collector->unlock(user);
    }
    for (const QString &sound : sounds) {
        if (sound.isEmpty())
            continue;
        // A name without a folder is looked for in the root folder.
        const QString folder = folderOf(sound);
        const QString name = fileNameOf(sound);
        // A sound file of this very edition is in place already.
        if (FileCopy::isSameFile(joinPath(folder, name), joinPath(targetDir, name)))
            continue;
        // Sounds lose their folder: "/snd/ding.wav" becomes "ding.wav" directly in the target
        // folder.
        if (!copyFile(folder, name))
            return false;
    }
    return true;
}

bool PortableEdition::commitAll()
{
    for (const StagedFile &file : staged) {
        // Stops at the first failure. With files a, b and c staged and b failing, a is already in
        // place, and the caller's discardAll drops the others.
        if (!file.copy->commit()) {
            currentFile = file.name;
            systemError = file.copy->errorCode();
            systemReason = file.copy->errorText();
            return false;
        }
    }
    staged.clear();
    return true;
}

void PortableEdition::discardAll()
{
    staged.clear(); // each uncommitted copy removes its temporary file
}

QString PortableEdition::captionText() const
{
    QString text = _("Creating portable version");
    if (!currentFile.isEmpty()) {
        text += QStringLiteral(" (") + currentFile;
        // "cacert.pem" at 37 percent adds " (cacert.pem [37 %])"; at 0 the square brackets are
        // left out.
        if (percent > 0)
            text += QStringLiteral(" [%1 %]").arg(percent);
        text += u')';
    }
    return text;
}

void PortableEdition::updateCaption()
{
    // start calls this on the main thread before the copying begins; the calls from execute come
    // from the edition's thread and have to be queued.
    if (MainThreadCall::isMainThread())
        ui.setMainWindowCaption(captionText());
    else
        queueCaption(ui, captionText());
}

void PortableEdition::reportSuccess()
{
    currentFile.clear();
    updateCaption();
    queueMessage(ui, _("The portable version has been stored in directory %s.", targetDir),
                 MessageCodes::Ok | MessageCodes::IconInformation);
}

void PortableEdition::reportCopyFailure()
{
    QString text = _("The required files could not be copied!") + u'\n';
    if (!currentFile.isEmpty())
        text += _("Error in file '%s'.\n", currentFile) + u'\n';
    reportFailure(text);
}

void PortableEdition::reportExportFailure()
{
    QString text = _("The settings could not be exported!") + u'\n';
    // This covers a failure inside exportTo. If the later staging of the exported file failed, the
    // cause is in systemError, which reportFailure adds.
    const QString reason = GlobalSettings::instance ? GlobalSettings::instance->getLastError() : QString();
    if (!reason.isEmpty())
        text += u'\n' + reason + u'\n';
    reportFailure(text);
}

void PortableEdition::reportFailure(QString text)
{
    // Zero means that no system error was recorded, and the reason is left out. Qt's text for the
    // number serves when the copy gave no text of its own.
    if (systemError != 0) {
        const QString reason = systemReason.isEmpty() ? qt_error_string(systemError) : systemReason;
        text += u'\n' + _("Reason: %s", reason) + u'\n';
    }
    text += u'\n' + _("The portable version is incomplete and will not work!");
    queueMessage(ui, text, MessageCodes::Ok | MessageCodes::IconError);
}
