/*
 * Connects the about form with the facts it shows. The form asks by signal: when the program shows
 * it, both pages are filled and the statistics refreshed, and its timer then requests the
 * statistics alone. Filling the common page also records where the statistics rows begin, and each
 * refresh writes from that row on, so the fill has to come first. Links clicked in the form come
 * back here and are opened only for known schemes.
 */
#include "About/AboutWindowController.h"

#include "About/SymbolsWindowController.h"
#include "About/TFormAbout.h"
#include "Forms/Links/MainWindowLinks.h"
#include "Forms/Sections.h"
#include "Services/ShellExecutor.h"
#include "Services/VersionInfo.h"
#include "Platform/DateTime.h"
#include "Platform/SecurityCenter.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/ProgramDates.h"
#include "Platform/Texts/TextFormat.h"
#include "Settings/GlobalSettings.h"

#include <QUrl>

using Gettext::_;

const QString AboutWindowController::contactAddress = QStringLiteral("velmorant@kestrovan.example");

AboutSources AboutSources::system()
{
    // The order follows the members of AboutSources. The lambda turns the list that queryProducts
    // fills through its parameter into a return value, as the member expects.
    return {&SystemInfo::systemDescription, &LibraryVersions::inUse,
            [] {
                QStringList products;
                SecurityCenter::queryProducts(products);
                return products;
            },
            &AboutInfo::currentStatistics};
}

// The symbols controller gets a reference to an object still under construction; its constructor
// stores the reference and calls nothing on it, and must stay that way.
AboutWindowController::AboutWindowController(AboutSources sources)
    : sources(std::move(sources)), symbolsController(std::make_unique<SymbolsWindowController>(*this))
{}

AboutWindowController::~AboutWindowController()
{
    // The symbols window belongs to the about window: it goes first.
    symbolsController.reset();
}

// Goes through the links, so link() has to be called before the window is first shown.
void AboutWindowController::showAbout() { show(links->mainWindow.mainWindowForm()); }

// The cast holds because createForm is the place that sets the form and always sets a TFormAbout.
// Without a form the result is null, which callers check.
TFormAbout *AboutWindowController::getAboutForm() const { return static_cast<TFormAbout *>(getForm()); }

void AboutWindowController::createForm()
{
    if (getForm())
        return;
    QWidget *owner = getOwner();
    auto *form = new TFormAbout(owner);
    // Deletes the form after its owner is gone. Without an owner there is nothing to wait for.
    if (owner)
        QObject::connect(owner, &QObject::destroyed, form, &QObject::deleteLater);
    // The form is also the context of these connections, so they end with it. The order inside
    // matters: fill(1) builds the rows and sets statisticsFirstRow, which refreshStatistics needs
    // to write the first values at once instead of a second later.
    QObject::connect(form, &TFormAbout::fillRequested, form, [this] {
        fill(1);
        fill(2);
        refreshStatistics();
    });
    QObject::connect(form, &TFormAbout::statisticsDue, form, [this] { refreshStatistics(); });
    QObject::connect(form, &TFormAbout::linkActivated, form, [this](const QString &link) { openLink(link); });
    QObject::connect(form, &TFormAbout::symbolsRequested, form, [this] { showSymbols(); });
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

void AboutWindowController::fillCommon(TFormAbout &form)
{
    VersionInfo &version = VersionInfo::instance();
    TFormAbout::CommonPage page;
    page.version = AboutInfo::versionLine(version.getVersionText(), version.isBeta(), version.isDebug(),
                                          version.getBuild(), version.is64Bit());
    page.compileDate = ProgramDates::date(DateTime::toQDateTime(version.getFileDate()));
    page.homepage = {GlobalSettings::webSite, GlobalSettings::webSite};
    page.mail = {QStringLiteral("mailto:%1?Subject=Velmorant").arg(contactAddress), contactAddress};

    const std::vector<LibraryVersions::Library> libraries = sources.libraries();
    const QList<AboutInfo::InfoRow> fixed =
        AboutInfo::fixedRows(sources.systemDescription(), libraries, sources.securityProducts());
    // The system row comes first, then one row per library: with three libraries the statistics
    // start at row 4.
    statisticsFirstRow = 1 + int(libraries.size());
    // An empty Statistics is enough here, since only the labels are used.
    const QList<AboutInfo::InfoRow> statistics = AboutInfo::statisticsRows({});
    for (int i = 0; i < statisticsFirstRow; ++i)
        page.rows.append({fixed[i].label, fixed[i].value});
    // The statistics rows keep their labels; their values come every second.
    for (const AboutInfo::InfoRow &row : statistics)
        page.rows.append({row.label, QString()});
    // The security rows follow the statistics. With three libraries and two products, fixed has
    // six rows: 0 to 3 were added above, the statistics take rows 4 to 8 of the page, and fixed
    // rows 4 and 5 end up as rows 9 and 10.
    for (int i = statisticsFirstRow; i < fixed.size(); ++i)
        page.rows.append({fixed[i].label, fixed[i].value});
    form.showCommon(page);
}

void AboutWindowController::fillInfos(TFormAbout &form)
{
    TFormAbout::InformationPage page;
    // __VERSION__ is a string literal of the compiler, joined to the text before it at compile
    // time; it names the compiler of this build, not one found on the machine.
    page.introduction = TextFormat::format(_("Velmorant is built with %s and uses these components and tools:"),
                                           {QStringLiteral("GCC " __VERSION__)});
    page.components = {
        {QStringLiteral("Qt"), QStringLiteral("https://www.qt.io")},
        {QStringLiteral("OpenSSL"), QStringLiteral("https://www.openssl.org")},
        {QStringLiteral("c-ares"), QStringLiteral("https://c-ares.org")},
        {QStringLiteral("libcurl"), QStringLiteral("https://curl.se")},
        {QStringLiteral("zlib"), QStringLiteral("https://zlib.net")},
        {QStringLiteral("elfutils libdw"), QStringLiteral("https://sourceware.org/elfutils/")},
        {_("GNU gettext translation tools"), QStringLiteral("https://www.gnu.org/software/gettext/")},
    };
    page.closing = {_("Have fun with Velmorant!"), QStringLiteral("Kestrovan")};
    form.showInformation(page);
}

void AboutWindowController::refreshStatistics()
{
    TFormAbout *form = getAboutForm();
    if (GlobalSettings::isTerminating() || !form)
        return;
    // Builds whole rows from fresh figures, though only the values are passed on; the labels in
    // the form stay as fillCommon set them.
    const QList<AboutInfo::InfoRow> rows = AboutInfo::statisticsRows(
        sources.statistics(GlobalSettings::getQueriedMailCount(), GlobalSettings::getDeletedMailCount()));
    QStringList values;
    for (const AboutInfo::InfoRow &row : rows)
        values << row.value;
    form->showRowValues(statisticsFirstRow, values);
}

void AboutWindowController::showSymbols() { symbolsController->show(getForm()); }

void AboutWindowController::openLink(const QString &link)
{
    // Web and mail links only; anything else in a label is no place to go.
    const QString scheme = QUrl(link).scheme().toLower();
    // A link without a scheme, such as a bare host name, has an empty scheme here and is dropped
    // as well.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
        return;
    ShellExecutor::open(Sections::ui(), link, _("Cannot open URL!"));
}
