#pragma once

#include <QString>
#include <QStringList>

// The languages the program can be shown in: English, its own texts, and
// every language with a catalogue built into the program, lying beside it
// ("locale/<lang>/LC_MESSAGES/default.mo") or installed with it.
namespace LanguageList {

// Sorted codes, "en" among them.
QStringList available(const QString &programFolder);
QStringList available();
// The language's name for a code ("de" -> "German", translated); the code when unknown.
QString name(const QString &code);

} // namespace LanguageList
