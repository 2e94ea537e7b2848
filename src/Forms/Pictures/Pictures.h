#pragma once

#include <QIcon>

// The program's pictures, addressed by the numbers the windows and message boxes
// use: the menu collection (menus, buttons, message boxes), the tray pictures
// and the program picture.
namespace Pictures {

constexpr int MenuCount = 50;
constexpr int TrayStaticCount = 3;     // normal, querying, error
constexpr int TrayAnimationCount = 12; // frames of the new-mail animation

// A null icon for a number outside the collection.
QIcon menu(int index);
QIcon trayStatic(int index);
QIcon trayAnimation(int frame);
constexpr int NewMailPictureCount = 7;
// One of the distinct pictures the new-mail animation plays (0 to 6).
QIcon newMailPicture(int picture);
QIcon program();
// The eye on the right of a password field.
QIcon revealPassword();

} // namespace Pictures
