/*
 * Builds the tray's popup menu and marks its default entry. Each item is a QAction whose object
 * name is its key: setDefaultItem() finds the action by it and defaultItem() gives it back. The
 * handlers call the controller, or the windows it links to, when an item is chosen.
 * toggleMainWindow() also serves the tray icon's clicks.
 */
#include "Forms/Core/TrayMenu.h"

#include "Forms/Core/MainController.h"
#include "Forms/Links/AccountDialogLinks.h"
#include "Forms/Links/InformationLinks.h"
#include "Forms/Links/MainWindowLinks.h"
#include "Forms/Links/PreviewLinks.h"
#include "Forms/Pictures/Pictures.h"
#include "Platform/Texts/Gettext.h"

#include <QAction>
#include <QMenu>

using Gettext::_;

namespace {

void addItem(QMenu &menu, const char *name, const QString &text, int picture, std::function<void()> handler)
{
    QAction *action = menu.addAction(Pictures::menu(picture), text);
    action->setObjectName(QString::fromLatin1(name));
    // The menu is both the context object and the action's parent, so the connection ends with it.
    QObject::connect(action, &QAction::triggered, &menu, [handler = std::move(handler)] { handler(); });
}

} // namespace

namespace TrayMenu {

void toggleMainWindow(MainWindowLinks &mainWindow)
{
    // A null form counts as hidden, so showMainWindow() is called for it.
    QWidget *form = mainWindow.mainWindowForm();
    if (form && form->isVisible())
        mainWindow.hideMainWindow();
    else
        mainWindow.showMainWindow();
}

std::unique_ptr<QMenu> create(MainController &core)
{
    // Has no parent, so the caller owns it; the handlers hold core by reference, which must
    // therefore outlive the menu.
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("PopupMenuTray"));
    addItem(*menu, "TrayShowVelmorantWindow", _("Show/Hide Velmorant"), 9,
            [&core] { toggleMainWindow(core.windows().mainWindow); });
    menu->addSeparator();
    addItem(*menu, "TrayQueryAllServers", _("Check all accounts"), 10, [&core] { core.queryAll(); });
    addItem(*menu, "TrayQueryAutomaticServers", _("Check automatic accounts"), 12, [&core] { core.queryAutomatic(); });
    addItem(*menu, "TrayQueryManualServers", _("Check manual accounts"), 37, [&core] { core.queryManual(); });
    menu->addSeparator();
    addItem(*menu, "TrayShowMailPreviewWindow", _("Show/Hide mail preview"), 4,
            [&core] { core.windows().preview.togglePreview(nullptr); });
    addItem(*menu, "TrayStartEMailProgram", _("Start e-mail program"), 7,
            [&core] { core.startMailProgram(nullptr, true); });
    menu->addSeparator();
    addItem(*menu, "TrayShowBasicConfiguration", _("Configuration..."), 0,
            [&core] { core.windows().dialogs.showConfiguration(); });
    menu->addSeparator();
    addItem(*menu, "TrayAbout", _("About Velmorant..."), 11, [&core] { core.windows().information.showAbout(); });
    menu->addSeparator();
    addItem(*menu, "TrayExit", _("Exit"), 5, [&core] { core.quit(true); });
    return menu;
}

void setDefaultItem(QMenu &menu, const QString &itemName)
{
    for (QAction *action : menu.actions()) {
        if (action->isSeparator())
            continue;
        QFont font = action->font();
        // The font of every item is set anew, so the item that was bold before turns plain.
        font.setBold(!itemName.isEmpty() && action->objectName() == itemName);
        action->setFont(font);
    }
    // An unknown name finds nothing, and the null action clears the menu's default just as an
    // empty name does.
    QAction *bold = itemName.isEmpty() ? nullptr : menu.findChild<QAction *>(itemName);
    menu.setDefaultAction(bold);
}

QString defaultItem(const QMenu &menu)
{
    QAction *action = menu.defaultAction();
    return action ? action->objectName() : QString();
}

} // namespace TrayMenu
