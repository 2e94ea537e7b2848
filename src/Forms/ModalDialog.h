#pragma once

class QDialog;

// Every modal dialog of the program runs through here: its loop is one of the
// main thread's nested loops (Platform/NestedLoops.h), which the end of the
// session closes as cancelled before the program shuts down.
namespace ModalDialog {

// QDialog::exec; a dialog the session ended answers QDialog::Rejected.
int exec(QDialog &dialog);

} // namespace ModalDialog
