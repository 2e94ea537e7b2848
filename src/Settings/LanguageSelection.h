#pragma once

#include <QString>

// Chooses the catalogue the program's texts are translated with.
namespace LanguageSelection {

// The setting "Language" when it names one, else the environment's LANG.
QString chosenLanguage(const QString &setting);

// Switches every translated text (the engine's and the windows') to the
// language: the setting, or LANG when it is empty. The catalogue comes from
// "locale/<lang>/LC_MESSAGES/default.mo" in the program folder, else from the
// program itself; without one the English texts stand. Returns whether a
// catalogue was found.
bool useLanguage(const QString &setting, const QString &programFolder);
// The same with the folder of the running program.
bool useLanguage(const QString &setting);

} // namespace LanguageSelection
