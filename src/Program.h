#pragma once

#include <QString>

#include <functional>

// The program's run from the command line to its end: switches, the single
// instance, loading on the start-up thread, the hidden window's dispatch and
// the ordered shut-down. Every run ends with exit code 0.
namespace Program {

int run(int argc, char **argv);

// Selects the translation language ("" leaves the choice to LANG); called on
// the start-up thread. Filled by the translation layer.
void setLanguageSelector(std::function<void(const QString &language)> selector);

// "Velmorant 2", or "Velmorant 2 Portable" for a portable edition.
QString applicationTitle(bool portable);

} // namespace Program
