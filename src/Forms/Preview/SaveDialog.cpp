/*
 * Asks for a file name and type in a save dialog. choose() builds a local dialog, has setup() fill
 * it, runs it and reads the result back through selectedFilter(). List positions count from 0 and
 * filter numbers from 1, so both directions shift by one.
 */
#include "SaveDialog.h"

#include "Platform/Texts/Gettext.h"
#include "Savemail.h"
#include "Forms/ModalDialog.h"

#include <QDir>
#include <QFileDialog>

using Gettext::_;

namespace SaveDialog {

int selectedFilter(const QFileDialog &dialog)
{
    // The HTML filter at list position 1 gives 2; a text that is not in the list gives -1 and so
    // FilterAll.
    const qsizetype index = SaveMail::dialogFilters().indexOf(dialog.selectedNameFilter());
    return index < 0 ? SaveMail::FilterAll : int(index) + 1;
}

void setup(QFileDialog &dialog, const QString &fileName, int filter, const QString &folder)
{
    dialog.setWindowTitle(_("save mail / attachment"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    const QStringList filters = SaveMail::dialogFilters();
    dialog.setNameFilters(filters);
    if (filter >= 1 && filter <= filters.size())
        dialog.selectNameFilter(filters[filter - 1]);
    dialog.setDefaultSuffix(SaveMail::defaultExtension(filter));
    dialog.setDirectory(folder);
    dialog.selectFile(fileName);
    // Only the default extension follows the type; the name shown stays.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog]() { dialog.setDefaultSuffix(SaveMail::defaultExtension(selectedFilter(dialog))); });
}

bool choose(QWidget *parent, QString &fileName, int &filter, const QString &folder)
{
    QFileDialog dialog(parent);
    setup(dialog, fileName, filter, folder);
    if (ModalDialog::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // Both references are written only from here on, so a cancelled dialog leaves the caller's
    // values as they were.
    fileName = dialog.selectedFiles().constFirst();
    filter = selectedFilter(dialog);
    return true;
}

} // namespace SaveDialog
