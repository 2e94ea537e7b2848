/*
 * Answers a request for a path through the installed presenter or, when none is set, through a
 * modal Qt dialog built from the request's fields.
 */
#include "FileChooser.h"

#include "Forms/ModalDialog.h"

#include <QFileDialog>

namespace FileChooser {

namespace {

// Returned by reference, so the presenter setPresenter assigns is the very object choose tests and
// calls.
Presenter &presenter()
{
    static Presenter current;
    return current;
}

QString showDialog(QWidget *owner, const Request &request)
{
    QFileDialog dialog(owner, request.title);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.filter.isEmpty())
        dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.proposedName.isEmpty())
        dialog.selectFile(request.proposedName);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    // An accepted dialog without a file counts as cancelled, which also keeps first() off an empty
    // list.
    if (ModalDialog::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

QString choose(QWidget *owner, const Request &request)
{
    return presenter() ? presenter()(owner, request) : showDialog(owner, request);
}

void setPresenter(Presenter value) { presenter() = std::move(value); }

} // namespace FileChooser
