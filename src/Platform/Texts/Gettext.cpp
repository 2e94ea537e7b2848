/*
 * Forwards a translation call to the look-up that install stored, and falls back to the English
 * source text while that look-up is empty. Both look-ups are plain globals without a lock, so
 * install must finish before other threads translate.
 */
#include "Platform/Texts/Gettext.h"

namespace Gettext {

namespace {
Translate installedTranslate;
TranslatePlural installedTranslatePlural;
} // namespace

void install(Translate translate, TranslatePlural translatePlural)
{
    installedTranslate = std::move(translate);
    installedTranslatePlural = std::move(translatePlural);
}

QString _(const char *text) { return installedTranslate ? installedTranslate(text) : QString::fromUtf8(text); }

QString _n(const char *singular, const char *plural, qint64 count)
{
    if (installedTranslatePlural)
        return installedTranslatePlural(singular, plural, count);
    return QString::fromUtf8(count == 1 ? singular : plural);
}

} // namespace Gettext
