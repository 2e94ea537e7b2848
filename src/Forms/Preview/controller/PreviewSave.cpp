// Saving the shown mail: PreviewController's part of it.
#include "PreviewController.h"

#include "Accounts/GarbageCollector.h"
#include "Mail/Mail.h"
#include "Platform/MainThreadCall.h"
#include "Forms/MessageBox/MessageController.h"
#include "Forms/Preview/Savemail.h"
#include "Forms/Sections.h"
#include "Platform/Threadhelper.h"
#include "Platform/Texts/Gettext.h"
#include "Settings/SettingsDetail.h"
#include "Settings/UiHooks.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTabBar>

using Gettext::_;

// Asks for the file name on the calling thread, then either writes the shown RTF at once or leaves
// the mail to a worker thread. Without a mail, a tab bar or a file chooser nothing happens.
void PreviewController::saveMail(Mail *mail, bool wholeSource)
{
    if (!mail || !widgets.tabs || !chooseFile)
        return;
    int part = currentPart();
    const int parts = mail->getAttachments().count();
    if (parts == 0 && (part == 0 || wholeSource)) {
        // The single "Text" tab of a mail without parts: its source is the mail.
        // So is the source asked for while no tab is shown (a mail that could
        // not be read back: the save then reports why).
        wholeSource = true;
        part = -1;
    } else if (part < 0 || part >= parts) {
        return;
    }
    // A stored save folder comes first; the user's documents folder serves when none is set.
    SettingsDetail *detail = Sections::detail();
    QString folder = detail ? detail->getSavePath() : QString();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const SaveMail::Proposal proposal = SaveMail::propose(*mail, part, wholeSource);
    QString fileName = proposal.fileName;
    int filter = proposal.filter;
    if (!chooseFile(fileName, filter, folder))
        return;
    // Stored before anything is written, so the next save starts in this folder even if this one
    // fails.
    if (detail)
        detail->setSavePath(QFileInfo(fileName).absolutePath() + QDir::separator());
    // RTF is the document already on show, so the mail is not read again; the other filters go
    // back to the mail.
    if (filter == SaveMail::FilterRtf) {
        saveRtf(fileName);
        return;
    }
    // The thread gets its own copies and does not capture this, because the controller may be gone
    // before the body runs. held is not read in the body: capturing it keeps the pin for as long
    // as the body exists.
    std::function<bool(Mail *)> isListed = listed;
    std::shared_ptr<Pin> held = pin();
    auto body = [fileName, mail, part, wholeSource, held, isListed, alive = life]() {
        // Asked before the mail pointer is used, as the mail may have left the list since the file
        // was chosen.
        if (!stillListed(alive, isListed, mail))
            return;
        SaveMail saver;
        if (!saver.save(fileName, mail, part, wholeSource)) {
            const QString error = saver.getError();
            MainThreadCall::run([error]() { reportSaveError(error); });
        }
    };
    ThreadHelper::AnonymousThread::create(std::move(body), QStringLiteral("saveMail"))->start();
}

void PreviewController::saveRtf(const QString &fileName)
{
    // QSaveFile replaces the target only on commit, so a failed save leaves an existing file as it
    // was. Each step runs only after the one before succeeded, and a short write counts as a
    // failure.
    QSaveFile file(fileName);
    bool written = file.open(QIODevice::WriteOnly);
    // Our documents are pure ASCII.
    written = written && file.write(shownRtf.toLatin1()) == shownRtf.size();
    written = written && file.commit();
    if (!written)
        reportSaveError(file.errorString());
}

void PreviewController::reportSaveError(const QString &error)
{
    MessageController::show(_("Error while saving message!") + QStringLiteral("\n\n") + error,
                            MessageCodes::IconError | MessageCodes::Ok, 27);
}
