/*
 * Turns a constant command table into one QAction per row, all children of a single owner object,
 * and finds them again by object name. A triggered action calls its row's function with the links
 * as they stand at that moment. The windows may therefore be linked after construction, but link()
 * has to come before the first trigger.
 */
#include "Forms/SharedActions.h"

#include "Forms/Core/TrayMenu.h"
#include "Forms/Links/AccountDialogLinks.h"
#include "Forms/Links/CoreLinks.h"
#include "Forms/Links/InformationLinks.h"
#include "Forms/Links/MainWindowLinks.h"
#include "Forms/Links/PreviewLinks.h"
#include "Forms/Pictures/Pictures.h"
#include "Platform/Texts/Gettext.h"

#include <QAction>

using Gettext::N_;

namespace {

struct Command
{
    // Becomes the object name and so the lookup key; it must be unique, since a search returns
    // just one match.
    const char *name;
    const char *caption; // message ids: the windows using a command translate it with their own texts
    const char *hint;
    int picture;
    QKeyCombination key;
    // A plain function pointer, so the lambdas in the table can't capture anything and reach the
    // windows through links alone.
    void (*run)(const SharedActions::Links &links);
};

// N_ marks a text for extraction and leaves it untranslated, which keeps the captions usable as
// message ids.
const Command commands[] = {
    {"ActionToggleMain", N_("&Show Velmorant window"), N_("Shows or hides the main window"), 9, Qt::Key_Escape,
     [](const SharedActions::Links &links) { TrayMenu::toggleMainWindow(links.mainWindow); }},
    {"ActionQueryAll", N_("Query all &servers"), N_("Starts querying all servers"), 10, Qt::Key_F6,
     [](const SharedActions::Links &links) { links.core.queryAll(); }},
    {"ActionQueryAutomatic", N_("Query automatic servers"),
     N_("Starts querying all servers configured for automatic query"), 12, Qt::Key_F5,
     [](const SharedActions::Links &links) { links.core.queryAutomatic(); }},
    {"ActionQueryManual", N_("Query manual servers"), N_("Starts querying all servers configured for manual query"), 37,
     Qt::Key_F7, [](const SharedActions::Links &links) { links.core.queryManual(); }},
    {"ActionTogglePreview", N_("Show mail &preview window..."), N_("Shows or hides the mail list and preview window"),
     4, Qt::Key_F8, [](const SharedActions::Links &links) { links.preview.togglePreview(nullptr); }},
    {"ActionEMailProgram", N_("E-mail program"), N_("Starts the e-mail program"), 7, Qt::CTRL | Qt::Key_P,
     [](const SharedActions::Links &links) { links.core.startMailProgram(links.mainWindow.selectedServer(), true); }},
    {"ActionConfiguration", N_("Basic configuration..."), N_("Opens the common configuration options"), 0,
     Qt::CTRL | Qt::Key_K, [](const SharedActions::Links &links) { links.dialogs.showConfiguration(); }},
    {"ActionAbout", N_("About the program..."), N_("Shows information about this application"), 11, Qt::ALT | Qt::Key_I,
     [](const SharedActions::Links &links) { links.information.showAbout(); }},
    {"ActionQuit", N_("Exit"), N_("Exits this application"), 5, Qt::ALT | Qt::Key_F4,
     [](const SharedActions::Links &links) { links.core.quit(true); }},
};

} // namespace

SharedActions::SharedActions()
{
    for (const Command &command : commands) {
        // The owner as parent deletes the action with this object, so pointers handed out by
        // action() must not be used after that.
        auto *action = new QAction(Pictures::menu(command.picture), QString::fromUtf8(command.caption), &owner);
        action->setObjectName(QString::fromLatin1(command.name));
        action->setToolTip(QString::fromUtf8(command.hint));
        action->setStatusTip(QString::fromUtf8(command.hint));
        action->setShortcut(QKeySequence(command.key));
        // The function pointer is copied into the closure, while links is read through this on
        // each trigger. With owner as the context object the connection ends together with the
        // object the closure points to.
        QObject::connect(action, &QAction::triggered, &owner, [this, run = command.run] { run(*links); });
    }
}

SharedActions::~SharedActions() = default;

// Compares object names among the owner's direct children, case-sensitively: "ActionQuit" finds
// the Alt+F4 command, "actionquit" gives null.
QAction *SharedActions::action(const QString &name) const
{
    return owner.findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}
