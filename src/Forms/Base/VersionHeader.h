#pragma once

class QLabel;
class QWidget;

// The program's picture and copyright line in a window's header band (the
// main window's logo, the about window's head), sized to the picture.
namespace VersionHeader {

void fill(QWidget *panel, QLabel *picture, QLabel *label);

} // namespace VersionHeader
