#include "About/TFormAbout.h"

#include "About/AboutWindowController.h"
#include "Forms/Links/CoreLinks.h"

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

TFormAbout::TFormAbout(AboutWindowController &controller, QWidget *owner) : TBaseForm(owner), controller(controller)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QString::fromUtf8(N_("Program Info")));
    // A close box and nothing else in the title bar.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(500, 431);

    auto *layout = new QVBoxLayout(this);
    buildLogo();
    layout->addWidget(PanelLogo);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl, 1);
    buildCommonPage();
    buildInfoPage();

    TimerStatistik = new QTimer(this);
    TimerStatistik->setObjectName(QStringLiteral("TimerStatistik"));
    TimerStatistik->setInterval(statisticsInterval);
    connect(TimerStatistik, &QTimer::timeout, this, [this] { this->controller.refreshStatistics(); });
    TimerStatistik->start();

    ActionClose = new QAction(this);
    ActionClose->setObjectName(QStringLiteral("ActionClose"));
    ActionClose->setShortcut(Qt::Key_Escape);
    ActionClose->setShortcutContext(Qt::WindowShortcut);
    addAction(ActionClose);
    connect(ActionClose, &QAction::triggered, this, &QWidget::hide);
}

void TFormAbout::buildLogo()
{
    PanelLogo = new QWidget(this);
    PanelLogo->setObjectName(QStringLiteral("PanelLogo"));
    ImageVelmorant = new QLabel(PanelLogo);
    ImageVelmorant->setObjectName(QStringLiteral("ImageVelmorant"));
    LabelLogo = new QLabel(PanelLogo);
    LabelLogo->setObjectName(QStringLiteral("LabelLogo"));
    LabelLogo->setTextFormat(Qt::PlainText);
    QFont font = LabelLogo->font();
    font.setPointSizeF(font.pointSizeF() + 1);
    font.setBold(true);
    LabelLogo->setFont(font);
    auto *layout = new QHBoxLayout(PanelLogo);
    layout->addWidget(ImageVelmorant);
    layout->addWidget(LabelLogo, 1);
    ImageVelmorant->installEventFilter(this);
    LabelLogo->installEventFilter(this);
    controller.windows().core.setupVersionHeader(PanelLogo, ImageVelmorant, LabelLogo);
}

void TFormAbout::buildCommonPage()
{
    TabAllgemein = new QWidget(PageControl);
    TabAllgemein->setObjectName(QStringLiteral("TabAllgemein"));
    PageControl->addTab(TabAllgemein, QStringLiteral("Common"));

    Icon = new QLabel(TabAllgemein);
    Icon->setObjectName(QStringLiteral("Icon"));
    Icon->setFixedSize(48, 48);
    setImageFromList(Icon, iconPicture);
    Icon->installEventFilter(this);

    LabelVersion = new QLabel(TabAllgemein);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    LabelVersion->setTextFormat(Qt::PlainText);
    LabelCompileDate = new QLabel(TabAllgemein);
    LabelCompileDate->setObjectName(QStringLiteral("LabelCompileDate"));
    LabelCompileDate->setTextFormat(Qt::PlainText);
    LabelCompileDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette grey = LabelCompileDate->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    LabelCompileDate->setPalette(grey);

    auto *homepageCaption = new QLabel(QString::fromUtf8(N_("Homepage:")), TabAllgemein);
    LinkLabelHomepage = new QLabel(TabAllgemein);
    LinkLabelHomepage->setObjectName(QStringLiteral("LinkLabelHomepage"));
    LinkLabelHomepage->setToolTip(QString::fromUtf8(N_("Opens Velmorant2 homepage with web browser")));
    auto *mailCaption = new QLabel(QString::fromUtf8(N_("E-Mail:")), TabAllgemein);
    LinkLabelEMail = new QLabel(TabAllgemein);
    LinkLabelEMail->setObjectName(QStringLiteral("LinkLabelEMail"));
    LinkLabelEMail->setToolTip(QString::fromUtf8(N_("Opens e-mail program for contacting Velmorant2's author")));
    for (QLabel *link : {LinkLabelHomepage, LinkLabelEMail}) {
        link->setTextFormat(Qt::RichText);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        link->setOpenExternalLinks(false);
        connect(link, &QLabel::linkActivated, this, &TFormAbout::linkClicked);
    }

    LabelFreeware = new QLabel(
        QString::fromUtf8(N_("Velmorant is free of charge. You use it at your own risk; the author accepts no "
                             "liability for any damage or loss caused by its use.")),
        TabAllgemein);
    LabelFreeware->setObjectName(QStringLiteral("LabelFreeware"));
    LabelFreeware->setWordWrap(true);

    ListView = new QTreeWidget(TabAllgemein);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setColumnCount(2);
    ListView->setHeaderHidden(true);
    ListView->setRootIsDecorated(false);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto *grid = new QGridLayout(TabAllgemein);
    grid->addWidget(Icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(LabelVersion, 0, 1);
    grid->addWidget(LabelCompileDate, 0, 2);
    auto *links = new QGridLayout;
    links->addWidget(homepageCaption, 0, 0);
    links->addWidget(LinkLabelHomepage, 0, 1);
    links->addWidget(mailCaption, 1, 0);
    links->addWidget(LinkLabelEMail, 1, 1);
    links->setColumnStretch(1, 1);
    grid->addLayout(links, 1, 1, 1, 2);
    grid->addWidget(LabelFreeware, 2, 0, 1, 3);
    grid->addWidget(ListView, 3, 0, 1, 3);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);
}

void TFormAbout::buildInfoPage()
{
    TabInfos = new QWidget(PageControl);
    TabInfos->setObjectName(QStringLiteral("TabInfos"));
    PageControl->addTab(TabInfos, QString::fromUtf8(N_("More Information")));
    RichEdit = new QTextBrowser(TabInfos);
    RichEdit->setObjectName(QStringLiteral("RichEdit"));
    RichEdit->setReadOnly(true);
    RichEdit->setOpenLinks(false);
    RichEdit->setOpenExternalLinks(false);
    RichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(RichEdit, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &url) { linkClicked(url.toString()); });
    auto *layout = new QVBoxLayout(TabInfos);
    layout->addWidget(RichEdit);
}

void TFormAbout::linkClicked(const QString &link)
{
    controller.openLink(link);
}

void TFormAbout::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    if (event->spontaneous())
        return;
    controller.fill(1);
    controller.fill(2);
    controller.refreshStatistics();
    PageControl->setCurrentWidget(TabAllgemein);
}

bool TFormAbout::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == ImageVelmorant || watched == LabelLogo) && event->type() == QEvent::MouseButtonRelease) {
        hide();
        return true;
    }
    if (watched == Icon && event->type() == QEvent::MouseButtonDblClick) {
        controller.showSymbols();
        return true;
    }
    return TBaseForm::eventFilter(watched, event);
}

void TFormAbout::fitListWidth()
{
    const QAbstractItemView *rows = ListView;
    const int needed = rows->sizeHintForColumn(0) + rows->sizeHintForColumn(1) + 2 * ListView->frameWidth() +
                       ListView->verticalScrollBar()->sizeHint().width();
    const QScreen *display = screen();
    const int limit = display ? display->availableGeometry().width() * 3 / 4 : needed;
    ListView->setMinimumWidth(qMin(needed, limit));
}
