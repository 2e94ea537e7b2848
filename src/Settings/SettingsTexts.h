#pragma once

#include "Platform/Texts/Gettext.h"

#include <QString>

// The translation call of the settings, and the one that fills a text's first
// "%s" (only that one: the argument is never read again). Callable from any thread.
namespace SettingsTexts {

using Gettext::_;

inline QString _(const char *english, const QString &argument)
{
    QString result = Gettext::_(english);
    const qsizetype at = result.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        result.replace(at, 2, argument);
    return result;
}

} // namespace SettingsTexts
