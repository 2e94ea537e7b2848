#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The preview's "save mail / attachment" dialog: the five filters, and the
// default extension following the chosen filter.
namespace SaveDialog {

// Sets the dialog up with the proposed name, filter (1 to 5) and folder.
void setup(QFileDialog &dialog, const QString &fileName, int filter, const QString &folder);
// The chosen filter number (1 to 5), 5 when none matches.
int selectedFilter(const QFileDialog &dialog);
// Runs it modally; false when cancelled, else the chosen file and filter.
bool choose(QWidget *parent, QString &fileName, int &filter, const QString &folder);

} // namespace SaveDialog
