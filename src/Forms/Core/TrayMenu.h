#pragma once

#include <QString>

#include <memory>

class MainController;
class MainWindowLinks;
class QMenu;

// The tray icon's menu; its items carry their names as object names.
namespace TrayMenu {

std::unique_ptr<QMenu> create(MainController &core);
// Hides the main window when it is shown, else shows it.
void toggleMainWindow(MainWindowLinks &mainWindow);
// Draws the named item bold and every other item plain; an empty name leaves none bold.
void setDefaultItem(QMenu &menu, const QString &itemName);
// The name of the bold item, empty when there is none.
QString defaultItem(const QMenu &menu);

} // namespace TrayMenu
