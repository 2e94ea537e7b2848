/*
 * Runs the dialog inside a NestedLoops scope whose callback rejects it, unless the guarded pointer
 * shows it destroyed.
 */
#include "Forms/ModalDialog.h"

#include "Platform/NestedLoops.h"

#include <QDialog>
#include <QPointer>

namespace ModalDialog {

int exec(QDialog &dialog)
{
    QPointer<QDialog> guarded(&dialog);
    const NestedLoops::Scope scope([guarded] {
        if (guarded)
            guarded->done(QDialog::Rejected);
    });
    return dialog.exec();
}

} // namespace ModalDialog
