#pragma once

#include <QString>

#include <functional>

// The program's one translation call. Message ids are the English texts; until
// start-up installs the catalogue look-ups, the English text (or, for a plural,
// the English form for the number) is the result. Callable from any thread.
namespace Gettext {

using Translate = std::function<QString(const char *text)>;
using TranslatePlural = std::function<QString(const char *singular, const char *plural, qint64 count)>;

// Set once at start-up, before any account exists; the look-ups themselves may
// change their catalogue later under their own lock.
void install(Translate translate, TranslatePlural translatePlural);

QString _(const char *text);
// Marks an English text for the catalogue without translating it: a window
// keeps it as its message id and translates it when it is shown.
constexpr const char *N_(const char *text) { return text; }
QString _n(const char *singular, const char *plural, qint64 count);

} // namespace Gettext
