#include "About/AboutWindowController.h"

#include "About/SymbolsWindowController.h"
#include "About/TFormAbout.h"
#include "Forms/Links/MainWindowLinks.h"
#include "Forms/Sections.h"
#include "Helper/ShellExecutor.h"
#include "Helper/VersionInfo.h"
#include "Platform/DateTime.h"
#include "Platform/SecurityCenter.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/ProgramDates.h"
#include "Platform/Texts/TextFormat.h"
#include "Settings/GlobalSettings.h"

#include <QLabel>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>

using Gettext::_;

const QString AboutWindowController::contactAddress = QStringLiteral("velmorant@kestrovan.example");

AboutSources AboutSources::system()
{
    return {&SystemInfo::systemDescription, &LibraryVersions::inUse,
            [] {
                QStringList products;
                SecurityCenter::queryProducts(products);
                return products;
            },
            &AboutInfo::currentStatistics};
}

AboutWindowController::AboutWindowController(AboutSources sources)
    : sources(std::move(sources)), symbolsController(std::make_unique<SymbolsWindowController>(*this))
{
}

AboutWindowController::~AboutWindowController()
{
    // The symbols window belongs to the about window: it goes first.
    symbolsController.reset();
}

void AboutWindowController::showAbout()
{
    show(links->mainWindow.mainWindowForm());
}

TFormAbout *AboutWindowController::getAboutForm() const
{
    return static_cast<TFormAbout *>(getForm());
}

void AboutWindowController::createForm()
{
    if (getForm())
        return;
    auto *owner = static_cast<QWidget *>(getData());
    auto *form = new TFormAbout(*this, owner);
    if (owner)
        QObject::connect(owner, &QObject::destroyed, form, &QObject::deleteLater);
    setForm(form);
}

void AboutWindowController::fill(int page)
{
    TFormAbout *form = getAboutForm();
    if (GlobalSettings::isTerminating() || !form)
        return;
    if (page == 1)
        fillCommon(*form);
    else if (page == 2)
        fillInfos(*form);
}

namespace {

QTreeWidgetItem *addRow(QTreeWidget &list, const AboutInfo::InfoRow &row)
{
    return new QTreeWidgetItem(&list, {row.label, row.value});
}

QString linkHtml(const QString &target, const QString &text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped());
}

} // namespace

void AboutWindowController::fillCommon(TFormAbout &form)
{
    VersionInfo &version = VersionInfo::instance();
    form.LabelVersion->setText(AboutInfo::versionLine(version.getVersionText(), version.isBeta(), version.isDebug(),
                                                      version.getBuild(), version.is64Bit()));
    form.LabelCompileDate->setText(
        ProgramDates::date(DateTime::toQDateTime(version.getFileDate())));
    form.LinkLabelHomepage->setText(linkHtml(GlobalSettings::webSite, GlobalSettings::webSite));
    form.LinkLabelEMail->setText(
        linkHtml(QStringLiteral("mailto:%1?Subject=Velmorant").arg(contactAddress), contactAddress));

    const std::vector<LibraryVersions::Library> libraries = sources.libraries();
    const QList<AboutInfo::InfoRow> fixed =
        AboutInfo::fixedRows(sources.systemDescription(), libraries, sources.securityProducts());
    statisticsFirstRow = 1 + int(libraries.size());
    const QList<AboutInfo::InfoRow> statistics = AboutInfo::statisticsRows({});
    form.ListView->clear();
    for (int i = 0; i < statisticsFirstRow; ++i)
        addRow(*form.ListView, fixed[i]);
    // The statistics rows keep their labels; their values come every second.
    for (const AboutInfo::InfoRow &row : statistics)
        addRow(*form.ListView, {row.label, QString()});
    for (int i = statisticsFirstRow; i < fixed.size(); ++i)
        addRow(*form.ListView, fixed[i]);
    form.fitListWidth();
}

void AboutWindowController::fillInfos(TFormAbout &form)
{
    struct Component
    {
        QString name;
        const char *address;
    };
    const Component components[] = {
        {QStringLiteral("Qt"), "https://www.qt.io"},
        {QStringLiteral("OpenSSL"), "https://www.openssl.org"},
        {QStringLiteral("c-ares"), "https://c-ares.org"},
        {QStringLiteral("libcurl"), "https://curl.se"},
        {QStringLiteral("zlib"), "https://zlib.net"},
        {QStringLiteral("elfutils libdw"), "https://sourceware.org/elfutils/"},
        {_("GNU gettext translation tools"), "https://www.gnu.org/software/gettext/"},
    };
    QStringList lines{
        TextFormat::format(_("Velmorant is built with %s and uses these components and tools:"),
                           {QStringLiteral("GCC " __VERSION__)})
            .toHtmlEscaped(),
        QString()};
    for (const Component &component : components) {
        const QString address = QString::fromLatin1(component.address);
        lines.append(component.name.toHtmlEscaped() + QLatin1Char(' ') + linkHtml(address, address));
    }
    lines << QString() << _("Have fun with Velmorant!").toHtmlEscaped() << QStringLiteral("Kestrovan");
    form.RichEdit->setHtml(lines.join(QStringLiteral("<br>")));
}

void AboutWindowController::refreshStatistics()
{
    TFormAbout *form = getAboutForm();
    if (GlobalSettings::isTerminating() || !form)
        return;
    const QList<AboutInfo::InfoRow> rows = AboutInfo::statisticsRows(
        sources.statistics(GlobalSettings::getQueriedMailCount(), GlobalSettings::getDeletedMailCount()));
    for (int i = 0; i < rows.size(); ++i) {
        if (QTreeWidgetItem *item = form->ListView->topLevelItem(statisticsFirstRow + i))
            item->setText(1, rows[i].value);
    }
}

void AboutWindowController::showSymbols()
{
    symbolsController->show(getForm());
}

void AboutWindowController::openLink(const QString &link)
{
    // Web and mail links only; anything else in a label is no place to go.
    const QString scheme = QUrl(link).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
        return;
    ShellExecutor::open(Sections::ui(), link, _("Cannot open URL!"));
}
