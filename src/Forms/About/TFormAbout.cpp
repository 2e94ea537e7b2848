/*
 * Builds the about window and shows what its controller hands it; it looks up no facts itself. The
 * constructor creates all widgets and starts the timer, and the show methods later replace their
 * texts, so these can be called repeatedly. What the user or the timer does leaves as a signal: a
 * fill request on showing, a statistics request on each tick, an activated link, or a double click
 * on the icon. Closing by Escape or by a click on the logo only hides the window, so the same form
 * is filled again when it is next shown.
 */
#include "About/TFormAbout.h"

#include "Forms/Base/VersionHeader.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include "Platform/Texts/Gettext.h"

using Gettext::N_;

namespace {
constexpr int iconPicture = 7;
constexpr int statisticsInterval = 1000;
} // namespace

TFormAbout::TFormAbout(QWidget *owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QString::fromUtf8(N_("Program Info")));
    // A close box and nothing else in the title bar.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(500, 431);

    auto *layout = new QVBoxLayout(this);
    // Creates logoPanel, so it has to run before the panel is added to the layout.
    buildLogo();
    layout->addWidget(logoPanel);
    // The page builders use this widget as parent and add their tab to it, so it must exist before
    // them. Their order is the order of the tabs.
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(pages, 1);
    buildCommonPage();
    buildInfoPage();

    statisticsTimer = new QTimer(this);
    statisticsTimer->setObjectName(QStringLiteral("TimerStatistik"));
    statisticsTimer->setInterval(statisticsInterval);
    connect(statisticsTimer, &QTimer::timeout, this, &TFormAbout::statisticsDue);
    // Runs from construction on, and hiding the window does not stop it: statisticsDue is emitted
    // for a hidden form too.
    statisticsTimer->start();

    actionClose = new QAction(this);
    actionClose->setObjectName(QStringLiteral("ActionClose"));
    actionClose->setShortcut(Qt::Key_Escape);
    actionClose->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only once its action belongs to a widget; with the window context it then
    // responds whichever child has the focus.
    addAction(actionClose);
    connect(actionClose, &QAction::triggered, this, &QWidget::hide);
}

void TFormAbout::buildLogo()
{
    logoPanel = new QWidget(this);
    logoPanel->setObjectName(QStringLiteral("PanelLogo"));
    logoImage = new QLabel(logoPanel);
    logoImage->setObjectName(QStringLiteral("ImageVelmorant"));
    logoLabel = new QLabel(logoPanel);
    logoLabel->setObjectName(QStringLiteral("LabelLogo"));
    logoLabel->setTextFormat(Qt::PlainText);
    QFont font = logoLabel->font();
    font.setPointSizeF(font.pointSizeF() + 1);
    font.setBold(true);
    logoLabel->setFont(font);
    auto *layout = new QHBoxLayout(logoPanel);
    layout->addWidget(logoImage);
    layout->addWidget(logoLabel, 1);
    // A QLabel has no signal for a click, so mouse events on the logo are caught in eventFilter.
    logoImage->installEventFilter(this);
    logoLabel->installEventFilter(this);
    VersionHeader::fill(logoPanel, logoImage, logoLabel);
}

void TFormAbout::buildCommonPage()
{
    commonTab = new QWidget(pages);
    commonTab->setObjectName(QStringLiteral("TabAllgemein"));
    pages->addTab(commonTab, QStringLiteral("Common"));

    icon = new QLabel(commonTab);
    icon->setObjectName(QStringLiteral("Icon"));
    icon->setFixedSize(48, 48);
    setImageFromList(icon, iconPicture);
    // For the double click that opens the symbols window.
    icon->installEventFilter(this);

    version = new QLabel(commonTab);
    version->setObjectName(QStringLiteral("LabelVersion"));
    version->setTextFormat(Qt::PlainText);
    compileDate = new QLabel(commonTab);
    compileDate->setObjectName(QStringLiteral("LabelCompileDate"));
    compileDate->setTextFormat(Qt::PlainText);
    compileDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette grey = compileDate->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    compileDate->setPalette(grey);

    auto *homepageCaption = new QLabel(QString::fromUtf8(N_("Homepage:")), commonTab);
    homepage = new QLabel(commonTab);
    homepage->setObjectName(QStringLiteral("LinkLabelHomepage"));
    homepage->setToolTip(QString::fromUtf8(N_("Opens Velmorant2 homepage with web browser")));
    auto *mailCaption = new QLabel(QString::fromUtf8(N_("E-Mail:")), commonTab);
    mail = new QLabel(commonTab);
    mail->setObjectName(QStringLiteral("LinkLabelEMail"));
    mail->setToolTip(QString::fromUtf8(N_("Opens e-mail program for contacting Velmorant2's author")));
    // Both labels get their markup from linkHtml in showCommon. With external opening off, a click
    // emits linkActivated instead of starting the browser, which leaves the decision to the
    // controller.
    for (QLabel *link : {homepage, mail}) {
        link->setTextFormat(Qt::RichText);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        link->setOpenExternalLinks(false);
        connect(link, &QLabel::linkActivated, this, &TFormAbout::linkActivated);
    }

    freeware = new QLabel(
        QString::fromUtf8(N_("Velmorant is free of charge. You use it at your own risk; the author accepts no "
                             "liability for any damage or loss caused by its use.")),
        commonTab);
    freeware->setObjectName(QStringLiteral("LabelFreeware"));
    freeware->setWordWrap(true);

    list = new QTreeWidget(commonTab);
    list->setObjectName(QStringLiteral("ListView"));
    list->setColumnCount(2);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto *grid = new QGridLayout(commonTab);
    // Three columns: the icon spans the first two rows, the version and the compile date share the
    // first, and the links lie under both in a grid of their own, so that their captions align
    // without widening the outer columns. The list in row 3 takes the spare height.
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(version, 0, 1);
    grid->addWidget(compileDate, 0, 2);
    auto *links = new QGridLayout;
    links->addWidget(homepageCaption, 0, 0);
    links->addWidget(homepage, 0, 1);
    links->addWidget(mailCaption, 1, 0);
    links->addWidget(mail, 1, 1);
    links->setColumnStretch(1, 1);
    grid->addLayout(links, 1, 1, 1, 2);
    grid->addWidget(freeware, 2, 0, 1, 3);
    grid->addWidget(list, 3, 0, 1, 3);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);
}

void TFormAbout::buildInfoPage()
{
    informationTab = new QWidget(pages);
    informationTab->setObjectName(QStringLiteral("TabInfos"));
    pages->addTab(informationTab, QString::fromUtf8(N_("More Information")));
    information = new QTextBrowser(informationTab);
    information->setObjectName(QStringLiteral("RichEdit"));
    information->setReadOnly(true);
    // Otherwise QTextBrowser would try to load a clicked address as its own document and replace
    // the text. anchorClicked is still emitted, so these links take the same way as those on the
    // common page.
    information->setOpenLinks(false);
    information->setOpenExternalLinks(false);
    information->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(information, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &url) { emit linkActivated(url.toString()); });
    auto *layout = new QVBoxLayout(informationTab);
    layout->addWidget(information);
}

void TFormAbout::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimized window
    // returns. The user then keeps the chosen page and the scroll position.
    if (event->spontaneous())
        return;
    // The controller lives in the same thread, so its slot runs inside this emit and the rows are
    // in place before the page is selected.
    emit fillRequested();
    pages->setCurrentWidget(commonTab);
}

bool TFormAbout::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on the release, and returning true keeps the event from the label. Other events on the
    // labels go on to the base class.
    if ((watched == logoImage || watched == logoLabel) && event->type() == QEvent::MouseButtonRelease) {
        hide();
        return true;
    }
    if (watched == icon && event->type() == QEvent::MouseButtonDblClick) {
        emit symbolsRequested();
        return true;
    }
    return TBaseForm::eventFilter(watched, event);
}

namespace {

QString linkHtml(const TFormAbout::Link &link)
{
    // Escaping covers quotes as well, so a target cannot end the href attribute early. Both values
    // go into one arg call, which replaces the places in a single pass: a %2 inside the target, as
    // percent encoding may produce, is not taken for a place.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(link.target.toHtmlEscaped(), link.text.toHtmlEscaped());
}

} // namespace

void TFormAbout::showCommon(const CommonPage &page)
{
    version->setText(page.version);
    compileDate->setText(page.compileDate);
    homepage->setText(linkHtml(page.homepage));
    mail->setText(linkHtml(page.mail));
    // Deletes the old items together with any statistics values in them; the controller writes
    // these again right after filling.
    list->clear();
    // Each item adds itself to the list through its constructor and is owned by it, so the pointer
    // need not be kept.
    for (const Row &row : page.rows)
        new QTreeWidgetItem(list, {row.label, row.value});
    fitListWidth();
}

void TFormAbout::showInformation(const InformationPage &page)
{
    // Everything is joined into one HTML text, hence the escaping of each plain part. Empty
    // entries become blank lines: seven components and two closing lines give 1 + 1 + 7 + 1 + 2 =
    // 12 lines.
    QStringList lines{page.introduction.toHtmlEscaped(), QString()};
    for (const Component &component : page.components)
        lines.append(component.name.toHtmlEscaped() + QLatin1Char(' ')
                     + linkHtml({component.address, component.address}));
    lines << QString();
    for (const QString &line : page.closing)
        lines << line.toHtmlEscaped();
    information->setHtml(lines.join(QStringLiteral("<br>")));
}

void TFormAbout::showRowValues(int firstRow, const QStringList &values)
{
    // Touches the value column only. First row 4 with five values writes rows 4 to 8; topLevelItem
    // gives null beyond the end, for instance while the list is still empty.
    for (int i = 0; i < values.size(); ++i)
        if (QTreeWidgetItem *item = list->topLevelItem(firstRow + i))
            item->setText(1, values[i]);
}

void TFormAbout::fitListWidth()
{
    // QTreeView makes sizeHintForColumn protected while its base class has it public, so the call
    // goes through the base type.
    const QAbstractItemView *rows = list;
    // Both columns, the frame on either side and room for a scroll bar, counted even when none is
    // visible.
    const int needed = rows->sizeHintForColumn(0) + rows->sizeHintForColumn(1) + 2 * list->frameWidth()
                       + list->verticalScrollBar()->sizeHint().width();
    const QScreen *display = screen();
    // On a screen with 1920 usable pixels the limit is 1440: a need of 900 is granted, one of 1600
    // is cut to 1440. Without a screen the need itself is the limit.
    const int limit = display ? display->availableGeometry().width() * 3 / 4 : needed;
    list->setMinimumWidth(qMin(needed, limit));
}
