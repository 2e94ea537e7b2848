#pragma once

#include "Platform/Texts/MoCatalog.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

// Where a language's catalogue comes from: "locale/<lang>/LC_MESSAGES/default.mo"
// beside the program, else the installed one ("<prefix>/share/locale/<lang>/
// LC_MESSAGES/velmorant.mo" for a program in "<prefix>/bin"), else the one built
// into it (":/locale/..."), for the full language name first ("de_AT") and then
// the language alone ("de").
namespace Catalogues {

// The installed catalogues' file name: the shared locale tree holds every
// program's catalogues, so it carries the program's name.
inline constexpr char installedName[] = "velmorant.mo";
// The shared locale tree of the installation the program folder belongs to.
QString installedFolder(const QString &programFolder);

// "de_AT.UTF-8@euro" -> {"de_AT", "de"}; "C", "POSIX" and "" -> {}.
QStringList candidates(const QString &language);
// nullptr when no candidate has a readable catalogue (English, or unknown).
std::shared_ptr<const MoCatalog> load(const QString &language, const QString &programFolder);

} // namespace Catalogues

// The catalogue in use; look-ups run on any thread while the main thread may
// switch languages.
class Translator
{
public:
    void use(std::shared_ptr<const MoCatalog> catalogue);
    bool hasCatalogue() const;

    QString translate(const char *text) const;
    QString translatePlural(const char *singular, const char *plural, qint64 count) const;

private:
    std::shared_ptr<const MoCatalog> current() const;

    mutable std::mutex lock;
    std::shared_ptr<const MoCatalog> catalogue;
};
