#pragma once

#include <QString>

#include <functional>

class QWidget;

// The file dialogs of the windows, behind one seam: the program shows Qt's
// dialog, tests answer with a path of their own.
namespace FileChooser {

struct Request
{
    bool save = true;
    QString title;
    QString filter;        // "Registry file (*.reg)"; empty for all files
    QString defaultSuffix; // without the dot
    QString proposedName;
    bool confirmOverwrite = false; // save: ask before replacing a file
    bool mustExist = false;        // open: the file must exist
};

// The chosen path, empty when the user cancelled.
using Presenter = std::function<QString(QWidget *owner, const Request &request)>;

QString choose(QWidget *owner, const Request &request);
// Replaces the dialog (an empty presenter restores it).
void setPresenter(Presenter presenter);

} // namespace FileChooser
