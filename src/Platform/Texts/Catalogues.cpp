#include "Platform/Texts/Catalogues.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

namespace Catalogues {

QStringList candidates(const QString &language)
{
    QString name = language.trimmed();
    for (const QChar stop : {u'.', u'@'}) {
        const qsizetype at = name.indexOf(stop);
        if (at >= 0)
            name.truncate(at);
    }
    name.replace(u'-', u'_');
    if (name.isEmpty() || name == u"C" || name == u"POSIX")
        return {};
    // Only letters, digits and '_': the name becomes part of a path.
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
            return {};
    QStringList result{name};
    const qsizetype underscore = name.indexOf(u'_');
    if (underscore > 0)
        result.append(name.left(underscore));
    return result;
}

namespace {

std::shared_ptr<const MoCatalog> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QString error;
    std::optional<MoCatalog> catalogue = MoCatalog::parse(file.readAll(), &error);
    if (!catalogue) {
        qWarning().noquote() << "Catalogue" << path << "ignored:" << error;
        return nullptr;
    }
    return std::make_shared<const MoCatalog>(std::move(*catalogue));
}

} // namespace

QString installedFolder(const QString &programFolder)
{
    return QDir::cleanPath(programFolder + QStringLiteral("/" VELMORANT_LOCALE_FROM_BINARIES));
}

std::shared_ptr<const MoCatalog> load(const QString &language, const QString &programFolder)
{
    for (const QString &name : candidates(language)) {
        const QString relative = QStringLiteral("locale/%1/LC_MESSAGES/default.mo").arg(name);
        if (!programFolder.isEmpty()) {
            if (auto catalogue = read(programFolder + u'/' + relative))
                return catalogue;
            const QString installed = QStringLiteral("%1/%2/LC_MESSAGES/%3")
                                          .arg(installedFolder(programFolder), name, QLatin1String(installedName));
            if (auto catalogue = read(installed))
                return catalogue;
        }
        if (auto catalogue = read(QStringLiteral(":/") + relative))
            return catalogue;
    }
    return nullptr;
}

} // namespace Catalogues

void Translator::use(std::shared_ptr<const MoCatalog> next)
{
    std::lock_guard guard(lock);
    catalogue = std::move(next);
}

bool Translator::hasCatalogue() const { return current() != nullptr; }

std::shared_ptr<const MoCatalog> Translator::current() const
{
    std::lock_guard guard(lock);
    return catalogue;
}

QString Translator::translate(const char *text) const
{
    if (const auto catalogue = current())
        if (std::optional<QString> found = catalogue->find(text))
            return *found;
    return QString::fromUtf8(text);
}

QString Translator::translatePlural(const char *singular, const char *plural, qint64 count) const
{
    // gettext's rule for negative numbers: the plural index of the magnitude.
    const unsigned long n = static_cast<unsigned long>(count < 0 ? -count : count);
    if (const auto catalogue = current())
        if (std::optional<QString> found = catalogue->findPlural(singular, plural, n))
            return *found;
    return QString::fromUtf8(n == 1 ? singular : plural);
}
