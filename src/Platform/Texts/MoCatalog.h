#pragma once

#include "Platform/Texts/PluralForms.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// A compiled gettext catalogue (".mo", either byte order). Message ids are looked
// up byte for byte; translations are decoded in the charset of the header's
// Content-Type (our own catalogues are UTF-8).
class MoCatalog
{
public:
    // nullopt (with the reason in error) for a file that is not a catalogue or
    // whose tables point outside it.
    static std::optional<MoCatalog> parse(const QByteArray &file, QString *error = nullptr);

    // The translation, or nullopt when the catalogue has none (or only an empty one).
    std::optional<QString> find(const char *id) const;
    // The form for n; nullopt when the singular id is not translated.
    std::optional<QString> findPlural(const char *singular, const char *plural, unsigned long n) const;

    const PluralForms &pluralForms() const { return plural; }
    qsizetype size() const { return entries.size(); }

private:
    // id (the singular for a plural entry) -> the translated forms.
    QHash<QByteArray, QList<QString>> entries;
    PluralForms plural;
};
