#pragma once

#include <QString>

#include <functional>

// The translation call of the account layers. Message ids are the English texts;
// until the program installs its catalogue look-ups, the English text (or, for a
// plural, the English form for the number) is the result.
namespace ServerTexts {

using Translate = std::function<QString(const char *text)>;
using TranslatePlural = std::function<QString(const char *singular, const char *plural, qint64 count)>;

// Set once at start-up, before any account exists.
void install(Translate translate, TranslatePlural translatePlural);

QString _(const char *text);
QString _n(const char *singular, const char *plural, qint64 count);

} // namespace ServerTexts
