/*
 * Builds the mail window, with a server box and mail list above a splitter and the message with
 * its tool bars below, and turns user input into signals. The constructor creates the widgets,
 * then the actions, which are kept by object name and looked up there by the menus, the tool bars
 * and the state setters. Changes of row or selection are reported through rowFocused(); the start
 * methods then run timers that report a row once the focus has rested on it. Mail data is not
 * touched here: results come back through setters such as setCommandStates() and through the
 * widgets handed out by views().
 */
#include "TFormPreview.h"

#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/Pictures/Pictures.h"
#include "Forms/Preview/MessageBrowser.h"
#include "Forms/Toolbar/ToolbarCommands.h"
#include "Forms/Toolbar/ToolbarWidgetView.h"
#include "Forms/Preview/controller/MailListController.h"
#include "Platform/DateTime.h"
#include "Platform/Texts/Gettext.h"

#include <QAction>
#include <QShowEvent>
#include <QHideEvent>
#include <QHeaderView>
#include <QResizeEvent>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

using Gettext::_;
using Gettext::N_;

namespace {
// Wait between a row getting the focus and displayDue(), so that moving quickly through the list
// does not ask for each mail on the way.
constexpr int DisplayDelayMs = 300;
constexpr int ReadDelayMs = 2000;
constexpr int SwapOutMs = 10000;
constexpr int FirstWidth = 760;
constexpr int FirstHeight = 600;
// The message part below the splitter never gets smaller than this.
constexpr int MessageMinimum = 50;
// Pixels beyond the text's own width, so that rounding never elides it.
constexpr int ColumnSlack = 4;
// Counted in average character widths of the bold font: at 8 pixels each, 24 characters need 192
// pixels and the slack makes it 196.
constexpr int SubjectChars = 24;
// The caret goes to this point of the message view before it takes the focus,
// so that the focus does not scroll the text back to an old caret.
constexpr QPoint CaretPoint{0, 16};

// The timers are repeating ones, as QTimer is by default, so each timeout handler stops its timer
// first to get a single shot.
QTimer *makeTimer(QObject *parent, const char *name, int interval)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    return timer;
}

// Rows of unread mails are bold: a default width holds a cell in bold.
QFontMetrics rowMetrics(QFont font)
{
    font.setBold(true);
    return QFontMetrics(font);
}

// A full date and time in the current date pattern and the list's font, each
// digit as wide as the font's widest, with the blank the list writes on each
// side of a cell's text.
int dateColumnWidth(const QFont &font)
{
    const QFontMetrics metrics = rowMetrics(font);
    QChar widest = u'0';
    for (char16_t digit = u'1'; digit <= u'9'; ++digit)
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar(digit);
    // Day, month and hour have two digits here, so a pattern without leading zeros still gives its
    // longest form on a 24-hour clock. The digits' values do not matter, since each is replaced by
    // the widest one below.
    const QDateTime moment(QDate(2000, 12, 28), QTime(20, 58, 58));
    QString sample = MailListController::formatDate(DateTime::fromQDateTime(moment));
    for (QChar &c : sample)
        if (c.isDigit())
            c = widest;
    return metrics.horizontalAdvance(QLatin1Char(' ') + sample + QLatin1Char(' ')) + ColumnSlack;
}

// Room for a subject of everyday length.
int subjectColumnWidth(const QFont &font)
{
    // The floor of 157 is the width of the From and To columns, so a small font does not make the
    // subject narrower than those.
    return std::max(157, rowMetrics(font).averageCharWidth() * SubjectChars + ColumnSlack);
}

} // namespace

// The widgets created without a parent get one when they are put into a layout or the splitter,
// which also settles who deletes them. The helper calls at the end depend on each other and on the
// layout made before them, so their order is fixed.
TFormPreview::TFormPreview(const QList<QAction *> &sharedActions)
    : TBaseForm(nullptr), panelMain(new QWidget(this)), panelTop(new QWidget), comboServer(new QComboBox),
      panelInfo(new QWidget), labelInfo(new QLabel(panelInfo)), listView(new OwnerDataListView),
      splitter(new QSplitter(Qt::Vertical, panelMain)), toolBar(new QToolBar), toolBarRow2(new QToolBar),
      tabs(new QTabBar), browser(new MessageBrowser), picture(new QLabel), panelError(new QLabel),
      timerDisplay(makeTimer(this, "TimerAnzeigeverzoegerung", DisplayDelayMs)),
      timerMailRead(makeTimer(this, "TimerMailRead", ReadDelayMs)),
      timerSwapOut(makeTimer(this, "TimerSwapOut", SwapOutMs))
{
    setObjectName(QStringLiteral("FormPreview"));
    setWindowTitle(QStringLiteral("Mails"));
    setWindowFlags(Qt::Window);
    // The size a first opening gets: room for the list and a readable mail below it.
    resize(FirstWidth, FirstHeight);
    setMinimumHeight(200);

    panelMain->setObjectName(QStringLiteral("PanelMain"));
    panelTop->setObjectName(QStringLiteral("PanelTop"));
    auto *panelChoose = new QWidget(panelTop);
    panelChoose->setObjectName(QStringLiteral("PanelChoose"));
    auto *labelMessages = new QLabel(QString::fromUtf8(N_("Mails on &server:")), panelChoose);
    labelMessages->setObjectName(QStringLiteral("LabelMessages"));
    // The "&" in the label's text gives a shortcut key, and the buddy is the widget that receives
    // the focus when it is pressed.
    labelMessages->setBuddy(comboServer);
    QFont bold = labelMessages->font();
    bold.setBold(true);
    labelMessages->setFont(bold);
    comboServer->setObjectName(QStringLiteral("CBServer"));
    comboServer->setMaxVisibleItems(20);
    auto *chooseLayout = new QHBoxLayout(panelChoose);
    chooseLayout->setContentsMargins(4, 2, 4, 2);
    chooseLayout->addWidget(labelMessages);
    chooseLayout->addWidget(comboServer, 1);
    panelInfo->setObjectName(QStringLiteral("PanelInfo"));
    labelInfo->setObjectName(QStringLiteral("LabelInfo"));
    // By default a QLabel guesses whether its text is rich text; this shows characters such as "<"
    // as they are.
    labelInfo->setTextFormat(Qt::PlainText);
    auto *infoLayout = new QHBoxLayout(panelInfo);
    infoLayout->setContentsMargins(4, 0, 4, 0);
    infoLayout->addWidget(labelInfo);
    listView->setObjectName(QStringLiteral("MailListView"));
    listView->setMinimumHeight(80);
    listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Measured with the list's own font and used for both date columns, so they start with equal
    // widths.
    const int dateWidth = dateColumnWidth(listView->font());
    listView->setColumns({{_("From"), 157},
                          {_("To"), 157},
                          {_("Subject"), subjectColumnWidth(listView->font())},
                          {_("Date created"), dateWidth},
                          {_("Date received"), dateWidth},
                          {_("Size"), 80, Qt::AlignRight}});
    auto *topLayout = new QVBoxLayout(panelTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    topLayout->addWidget(panelChoose);
    topLayout->addWidget(panelInfo);
    topLayout->addWidget(listView, 1);

    auto *panelMessage = new QWidget;
    panelMessage->setObjectName(QStringLiteral("PanelNachricht"));
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->setIconSize(QSize(ToolbarWidgetView::SmallImage, ToolbarWidgetView::SmallImage));
    toolBarRow2->setObjectName(QStringLiteral("ToolBarRow2"));
    tabs->setObjectName(QStringLiteral("TabControl"));
    browser->setObjectName(QStringLiteral("RichEdit"));
    picture->setObjectName(QStringLiteral("Image"));
    picture->setAlignment(Qt::AlignCenter);
    // The browser, the picture and the error label share one place in the layout with equal
    // stretch. A hidden widget takes no room, so the browser has the place to itself at first.
    picture->hide();
    panelError->setObjectName(QStringLiteral("PanelError"));
    panelError->setTextFormat(Qt::PlainText);
    panelError->setWordWrap(true);
    panelError->setAlignment(Qt::AlignCenter);
    panelError->hide();
    auto *messageLayout = new QVBoxLayout(panelMessage);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    messageLayout->setSpacing(0);
    messageLayout->addWidget(toolBar);
    messageLayout->addWidget(toolBarRow2);
    messageLayout->addWidget(tabs);
    messageLayout->addWidget(browser, 1);
    messageLayout->addWidget(picture, 1);
    messageLayout->addWidget(panelError, 1);

    splitter->setObjectName(QStringLiteral("Splitter"));
    // Without this a drag of the handle past the minimum height would fold a part away completely.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(panelTop);
    splitter->addWidget(panelMessage);
    panelMessage->setMinimumHeight(MessageMinimum);
    // The list part keeps its height when the window is resized; the message part takes the change.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Has to exist before createMenus() runs, because the menu bar is attached to this layout.
    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(panelMain);
    auto *panelLayout = new QVBoxLayout(panelMain);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(splitter);

    // Shared actions must be in the map before the menus are built: a name that is not found there
    // is skipped without a message, and its entry would be lacking from the menu. The tool bars
    // look their actions up in the same map.
    createActions();
    addSharedActions(sharedActions);
    createMenus();
    createToolBar();
    bindHandlers();
}

// Zero or a negative height leaves the splitter as it is. With a window height of 600 and top 570
// the message part is given 50 rather than 30; the splitter then fits both values to the room it
// really has.
void TFormPreview::setListHeight(int top)
{
    if (top > 0)
        splitter->setSizes({top, std::max(MessageMinimum, height() - top)});
}

int TFormPreview::listHeight() const { return panelTop->height(); }

PreviewViews TFormPreview::views() const
{
    // The values are matched to the members of PreviewViews by position, so a change of order
    // there has to be made here too. The widgets and actions still belong to the form.
    return {listView,
            comboServer,
            tabs,
            browser,
            picture,
            panelError,
            action("ActionViewHeader"),
            action("ActionViewHTMLSource"),
            action("ActionViewSourceText"),
            action("ActionViewSpamLog"),
            toolBar,
            action("ActionToggleToolbarCaption"),
            action("ActionToggleToolbarLargeIcons")};
}

// Gives null for an unknown name. Callers that use the result directly rely on createActions()
// having added that name.
QAction *TFormPreview::action(const char *name) const { return actions.value(QString::fromLatin1(name)); }

// Creates an action and files it under its object name, the key for later lookups. A null hint, a
// negative picture index and a null signal each leave that part out; an action without a signal is
// connected by the caller.
QAction *TFormPreview::addAction(const char *name, const char *caption, const char *hint, const QKeySequence &shortcut,
                                 int pictureIndex, void (TFormPreview::*signal)())
{
    auto *action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    if (hint)
        action->setToolTip(QString::fromUtf8(hint));
    action->setShortcut(shortcut);
    // The shortcut works wherever the focus is inside this window, and not in the program's other
    // windows.
    action->setShortcutContext(Qt::WindowShortcut);
    if (pictureIndex >= 0)
        action->setIcon(Pictures::menu(pictureIndex));
    if (signal)
        connect(action, &QAction::triggered, this, signal);
    // An action must belong to a widget for its shortcut to work, even when no menu or tool bar
    // shows it. The class name is needed because this class's own addAction() hides the inherited
    // one.
    QWidget::addAction(action);
    actions.insert(action->objectName(), action);
    return action;
}

void TFormPreview::createActions()
{
    addAction("ActionSelectAllText", "Select complete text", N_("Selects the complete mail text"), Qt::CTRL | Qt::Key_T,
              46, &TFormPreview::selectAllText);
    addAction("ActionGelesenStatus", "Toggle read mark", N_("Toggles the read status of the selected mails"),
              Qt::Key_Space, 20, &TFormPreview::toggleReadRequested);
    addAction("ActionNachrichtLoeschen", "Delete mail(s)", N_("Deletes selected mails"), Qt::Key_Delete, 1,
              &TFormPreview::deleteRequested);
    addAction("ActionNachrichtBeantworten", "Reply mail", N_("Replies to the selected mail"), Qt::CTRL | Qt::Key_R, 19,
              &TFormPreview::replyRequested);
    addAction("ActionNachrichtNeu", "Write &new mail",
              N_("Creates a new mail with default email program of the system"), Qt::CTRL | Qt::Key_N, 18,
              &TFormPreview::newMailRequested);
    addAction("ActionSchliessen", "Close window", N_("Closes mail preview window"), Qt::Key_Escape, 17,
              &TFormPreview::closeRequested);
    // No signal is given for the four view actions; they are connected at the end, where three of
    // them share one slot.
    addAction("ActionViewHeader", "Mail header", N_("Toggles between showing and hiding mail header"),
              Qt::ALT | Qt::Key_K, 16, nullptr);
    addAction("ActionEMailProgramm", "E-mail-&program", N_("Starts the e-mail program"), Qt::ALT | Qt::Key_P, 7,
              &TFormPreview::mailProgramRequested);
    addAction("ActionNachrichtSpeichern", "Save mail as...", N_("Saves the current mail into a file"),
              Qt::CTRL | Qt::Key_S, 14, &TFormPreview::saveMail);
    addAction("ActionViewHTMLSource", "HTML", N_("Toggles between showing and hiding HTML source code"),
              Qt::CTRL | Qt::Key_H, 15, nullptr);
    addAction("ActionSelectAll", "Select all mails", N_("Selects all mails"), Qt::CTRL | Qt::Key_A, 32,
              &TFormPreview::selectAll);
    addAction("ActionSelectSpam", "Select spam mails", N_("Selects all mails marked as spam mails"),
              Qt::CTRL | Qt::Key_M, 33, &TFormPreview::selectSpam);
    addAction("ActionMarkiertenTextKopieren", "Copy selected text",
              N_("Copies the selected text to the Windows clipboard"), Qt::CTRL | Qt::Key_C, 36,
              &TFormPreview::copyText);
    addAction("ActionSelectRead", "Select read mails", N_("Selects all mails that were already read"),
              Qt::CTRL | Qt::Key_G, 34, &TFormPreview::selectRead);
    addAction("ActionViewSpamLog", "Spam check log", N_("Toggles between showing and hiding spam check log"),
              Qt::ALT | Qt::Key_S, 21, nullptr);
    addAction("ActionSpamMarkierung", "Toggle spam mark", N_("Toggles the spam marker of the selected mails"),
              Qt::CTRL | Qt::Key_P, 31, &TFormPreview::toggleSpamRequested);
    addAction("ActionViewSourceText", "Source text", N_("Toggles between showing and hiding mail source text"),
              Qt::CTRL | Qt::Key_D, 22, nullptr);
    addAction("ActionToggleShowInfoPanel", "Show server status",
              N_("Toggles the visibility of the info panel showing the server status"), {}, -1,
              &TFormPreview::infoPanelToggled);
    addAction("ActionSelectUnread", "Select unread mails", N_("Selects all unread mails"), Qt::CTRL | Qt::Key_U, 35,
              &TFormPreview::selectUnread);
    addAction("ActionRetrieveFullMail", "Retrieve full mail(s)", N_("Reads the full mail from the server"),
              Qt::CTRL | Qt::Key_F, 30, &TFormPreview::retrieveFullRequested);
    addAction("ActionSelectNew", "Select new mails", N_("Select all mails which are new since last query"),
              Qt::CTRL | Qt::Key_E, 39, &TFormPreview::selectNew);
    addAction("ActionSelectOld", "Select old mails", N_("Select all mails which are not new since last query"),
              Qt::CTRL | Qt::Key_O, 40, &TFormPreview::selectOld);
    addAction("ActionDivideWindow", "Divide window equally",
              N_("Divides the window equally for e-mail list and e-mail preview"), {}, 44, &TFormPreview::divideWindow);
    addAction("ActionToggleToolbarCaption", "Show caption of tool bar items",
              N_("Toggles the visibility of the captions of the tool bar buttons"), {}, -1,
              &TFormPreview::toolbarCaptionsToggled);
    addAction("ActionToggleToolbarLargeIcons", "Use large icons for tool bar",
              N_("Toggles between small and large icons for the tool bar buttons"), {}, -1,
              &TFormPreview::toolbarLargeIconsToggled);
    addAction("ActionConfigToolbar", "Configure toolbar buttons...",
              N_("Allows choosing which tool bar buttons should be visible"), {}, 29,
              &TFormPreview::configureToolbarRequested);
    addAction("ActionQueryServerWithDeleteMarks", "Query servers with deleted mails", nullptr, Qt::Key_F4, 43,
              &TFormPreview::queryDeletedRequested);
    addAction("ActionAutoQueryOnDelete", "automatic query when deleting mails", nullptr, {}, -1,
              &TFormPreview::autoQueryToggled);
    // Listed by name, so a new action with an on/off state has to be added here; otherwise
    // setChecked() has no effect on it.
    for (const char *name : {"ActionViewHeader", "ActionViewHTMLSource", "ActionViewSpamLog", "ActionViewSourceText",
                             "ActionToggleShowInfoPanel", "ActionAutoQueryOnDelete", "ActionToggleToolbarCaption",
                             "ActionToggleToolbarLargeIcons"})
        actions.value(QString::fromLatin1(name))->setCheckable(true);
    // The triggered signal comes from the user's choice but not from setChecked(), so code that
    // sets these marks does not cause the message to be shown again.
    for (const char *name : {"ActionViewHeader", "ActionViewHTMLSource", "ActionViewSpamLog"})
        connect(actions.value(QString::fromLatin1(name)), &QAction::triggered, this, &TFormPreview::viewToggled);
    connect(actions.value(QStringLiteral("ActionViewSourceText")), &QAction::triggered, this,
            &TFormPreview::sourceTextToggled);
}

// Fills the menu bar and the three context menus from lists of action names. The same action
// object appears in several menus, so its text, mark and enabled state stay equal in all of them.
void TFormPreview::createMenus()
{
    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenu"));
    layout()->setMenuBar(menuBar);
    // An empty name makes a separator. A name that is not in the map is passed over, which matters
    // for entries such as "ActionConfiguration" that createActions() does not make and that can
    // only come from the shared actions.
    auto add = [this](QMenu *menu, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (!*name)
                menu->addSeparator();
            else if (QAction *a = actions.value(QString::fromLatin1(name)))
                menu->addAction(a);
        }
    };
    add(menuBar->addMenu(QStringLiteral("File")),
        {"ActionNachrichtSpeichern", "", "ActionEMailProgramm", "", "ActionConfiguration", "", "ActionSchliessen"});
    add(menuBar->addMenu(QStringLiteral("Server")), {"ActionQueryAutomatic", "ActionQueryAll", "ActionQueryManual", "",
                                                     "ActionAutoQueryOnDelete", "ActionQueryServerWithDeleteMarks"});
    add(menuBar->addMenu(QString::fromUtf8(N_("Edit"))),
        {"ActionSelectAll", "", "ActionSelectSpam", "ActionSelectRead", "ActionSelectUnread", "ActionSelectNew",
         "ActionSelectOld", "", "ActionSelectAllText", "ActionMarkiertenTextKopieren"});
    add(menuBar->addMenu(QStringLiteral("Mails")),
        {"ActionGelesenStatus", "ActionSpamMarkierung", "", "ActionNachrichtLoeschen", "ActionNachrichtBeantworten",
         "ActionNachrichtNeu", "", "ActionRetrieveFullMail"});
    QMenu *view = menuBar->addMenu(QStringLiteral("View"));
    add(view, {"ActionToggleToolbarCaption", "ActionToggleToolbarLargeIcons", "ActionConfigToolbar", "",
               "ActionToggleShowInfoPanel", "ActionDivideWindow", ""});
    QMenu *format = view->addMenu(QString::fromUtf8(N_("E-mail address format")));
    // The group is exclusive by default: checking one format unchecks the others. The first one is
    // checked until load() sets the stored choice.
    auto *group = new QActionGroup(format);
    const char *formats[][2] = {{"MenuItemEMailAddressFormatNameOnly", N_("Name only")},
                                {"MenuItemEMailAddressFormatAddressOnly", N_("Address only")},
                                {"MenuItemEMailAddressFormatBoth", N_("Both")}};
    for (int i = 0; i < 3; ++i) {
        QAction *item = format->addAction(QString::fromUtf8(formats[i][1]));
        item->setObjectName(QString::fromLatin1(formats[i][0]));
        item->setCheckable(true);
        item->setChecked(i == 0);
        group->addAction(item);
        // The position is the format number, 0 for the name, 1 for the address and 2 for both, so
        // this order has to agree with the list in load().
        connect(item, &QAction::triggered, this, [this, i] { emit addressFormatChosen(i); });
    }
    // Added in a second call so that the address format submenu stands between the two groups of
    // actions.
    add(view, {"", "ActionViewHeader", "ActionViewHTMLSource", "ActionViewSpamLog", "ActionViewSourceText"});

    auto popup = [this, add](const char *name, std::initializer_list<const char *> names) {
        auto *menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(name));
        add(menu, names);
        return menu;
    };
    QMenu *listMenu =
        popup("PopupMenuList",
              {"ActionSelectAll", "ActionSelectRead", "ActionSelectUnread", "ActionSelectSpam", "ActionSelectNew",
               "ActionSelectOld", "", "ActionGelesenStatus", "ActionSpamMarkierung", "", "ActionNachrichtNeu", "",
               "ActionNachrichtBeantworten", "ActionNachrichtLoeschen", "", "ActionRetrieveFullMail"});
    // The default entry is drawn in bold and matches what a double click on a mail does, see
    // bindHandlers().
    listMenu->setDefaultAction(actions.value(QStringLiteral("ActionGelesenStatus")));
    QMenu *previewMenu = popup("PopupMenuPreview", {"ActionSelectAllText", "", "ActionMarkiertenTextKopieren", "",
                                                    "ActionNachrichtSpeichern"});
    // Emitted just before the menu opens, which gives the receiver the chance to bring the command
    // states up to date.
    connect(previewMenu, &QMenu::aboutToShow, this, &TFormPreview::commandsWanted);
    QMenu *toolbarMenu = popup("PopupMenuToolbar",
                               {"ActionToggleToolbarCaption", "ActionToggleToolbarLargeIcons", "ActionConfigToolbar"});
    toolbarMenu->setDefaultAction(actions.value(QStringLiteral("ActionConfigToolbar")));
    for (QToolBar *row : {toolBar, toolBarRow2}) {
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &QWidget::customContextMenuRequested, this,
                [row, toolbarMenu](const QPoint &at) { toolbarMenu->popup(row->mapToGlobal(at)); });
    }
    // A scroll area reports the point relative to its viewport, so the viewport has to convert it;
    // the list's own origin would put the menu too high by the height of the header.
    listView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(listView, &QWidget::customContextMenuRequested, this,
            [this, listMenu](const QPoint &at) { listMenu->popup(listView->viewport()->mapToGlobal(at)); });
    // The element type is written out because the three pointers have different types and none
    // could be deduced for the list.
    for (QWidget *target : std::initializer_list<QWidget *>{browser, picture, panelError}) {
        target->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(target, &QWidget::customContextMenuRequested, this,
                [target, previewMenu](const QPoint &at) { previewMenu->popup(target->mapToGlobal(at)); });
    }
}

void TFormPreview::createToolBar()
{
    const auto command = [this](const char *name) { return actions.value(QString::fromLatin1(name)); };
    // Two rows: the save button ends the first.
    ToolbarCommands::addRow(toolBar, toolBarRow2);
    ToolbarCommands::addButtons(toolBar, {{"ToolButtonClose", command("ActionSchliessen")},
                                          {"ToolButtonEMail", command("ActionEMailProgramm")},
                                          {"ToolButtonDel", command("ActionNachrichtLoeschen")},
                                          {"ToolButtonSaveMail", command("ActionNachrichtSpeichern")}});
    ToolbarCommands::addButtons(toolBarRow2, {{"ToolButtonRetrieveFull", command("ActionRetrieveFullMail")},
                                              {"ToolButtonHeader", command("ActionViewHeader")},
                                              {"ToolButtonHTML", command("ActionViewHTMLSource")},
                                              {"ToolButtonSpamLog", command("ActionViewSpamLog")},
                                              {"ToolButtonSourceText", command("ActionViewSourceText")}});
    // The rows have no signal for a double click, so eventFilter() watches for it.
    toolBar->installEventFilter(this);
    toolBarRow2->installEventFilter(this);
}

// Takes over actions made elsewhere, under their object names, and makes their shortcuts work in
// this window. Null entries are skipped, and a name that is already in the map is replaced. Adding
// an action to a widget does not change its owner, so they must be kept alive by whoever made
// them.
void TFormPreview::addSharedActions(const QList<QAction *> &shared)
{
    for (QAction *command : shared) {
        if (command) {
            QWidget::addAction(command);
            actions.insert(command->objectName(), command);
        }
    }
}

void TFormPreview::bindHandlers()
{
    connect(tabs, &QTabBar::currentChanged, this, &TFormPreview::partChosen);
    connect(browser, &MessageBrowser::linkClicked, this, &TFormPreview::linkClicked);
    connect(listView->header(), &QHeaderView::sectionMoved, this, &TFormPreview::columnsMoved);
    // In a scroll area the wheel events arrive at the viewport, not at the view itself, so the
    // filter has to sit there.
    browser->viewport()->installEventFilter(this);
    listView->viewport()->installEventFilter(this);
    connect(timerDisplay, &QTimer::timeout, this, &TFormPreview::displayTimerFired);
    connect(timerMailRead, &QTimer::timeout, this, &TFormPreview::readTimerFired);
    connect(timerSwapOut, &QTimer::timeout, this, [this] {
        // Stopped first, so the signal comes once for each restartSwapOut() and not every ten
        // seconds.
        timerSwapOut->stop();
        emit swapOutDue();
    });
    // The activated signal comes from the user's choice only, so filling the box or setting its
    // index in code does not report a server.
    connect(comboServer, &QComboBox::activated, this,
            [this](int index) { emit serverActivated(index, comboServer->count()); });
    // The list reports its selection to the mail list controller itself, which
    // then updates the commands; the focused row starts the display delay.
    connect(listView, &QAbstractItemView::doubleClicked, this, &TFormPreview::toggleReadRequested);
    // The current row and the selection change in separate steps, so after the first one the new
    // row may be current but not yet selected. Listening to both means the later step still finds
    // the complete state; currentRowChanged() filters out the incomplete one.
    connect(listView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { currentRowChanged(current.isValid() ? current.row() : -1); });
    connect(listView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { currentRowChanged(focusedRow()); });
}

int TFormPreview::focusedRow() const
{
    const QModelIndex current = listView->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Reports a row only when it is both current and selected. Row -1, for no current row, and a row
// whose selection was just taken away, as by Ctrl and a click, are left out.
void TFormPreview::currentRowChanged(int row)
{
    if (row >= 0 && listView->selectionModel()->isRowSelected(row, QModelIndex()))
        emit rowFocused(row);
}

// Each call begins the full delay anew: row 3 and then row 5 after 100 ms give one timeout, 300 ms
// after the second call. The row is remembered so that the timeout can tell whether the focus has
// moved since.
void TFormPreview::startDisplayDelay(int row)
{
    timerDisplay->stop();
    displayTag = row;
    timerDisplay->start();
}

void TFormPreview::displayTimerFired()
{
    timerDisplay->stop();
    const int row = focusedRow();
    if (row < 0)
        return;
    // The focus moved without a new start, so the new row gets a full delay of its own. Started
    // for row 3 with the focus now on 5, the tag becomes 5, and displayDue(5) follows after
    // another 300 ms if the focus stays there.
    if (row != displayTag) {
        displayTag = row;
        timerDisplay->start();
        return;
    }
    emit displayDue(row);
}

void TFormPreview::startReadDelay(int row)
{
    timerMailRead->stop();
    readTag = row;
    timerMailRead->start();
}

void TFormPreview::readTimerFired()
{
    timerMailRead->stop();
    // Unlike the display delay, a moved focus ends the matter here: the row that was left is not
    // reported, and the new one needs its own startReadDelay().
    if (focusedRow() == readTag)
        emit readDue(readTag);
}

// The swap-out timer is left running on purpose of neither delay: it does not depend on a focused
// row and can still fire after the window is hidden.
void TFormPreview::stopReading()
{
    timerMailRead->stop();
    timerDisplay->stop();
}

// Each call puts swapOutDue() off by the full ten seconds, so it comes only after a pause in these
// calls.
void TFormPreview::restartSwapOut()
{
    timerSwapOut->stop();
    timerSwapOut->start();
}

void TFormPreview::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. It is not a new opening, so the signal is not sent and the focus stays where it
    // was.
    if (event->spontaneous())
        return;
    emit shown();
    listView->setFocus();
}

// Brings the menus and the info panel into line with the stored values. No signal goes back to the
// receiver, since setChecked() does not emit triggered. Font and links are handled apart from this
// in loadText().
void TFormPreview::load(const PreviewViewValues &values)
{
    setInfoPanelShown(values.showInfoPanel);
    const char *items[] = {"MenuItemEMailAddressFormatNameOnly", "MenuItemEMailAddressFormatAddressOnly",
                           "MenuItemEMailAddressFormatBoth"};
    // A number outside 0 to 2 would read past the array, so it is ignored and the present mark
    // stays. Checking one item unchecks the others through the action group.
    if (values.addressFormat >= 0 && values.addressFormat <= 2)
        if (auto *item = findChild<QAction *>(QString::fromLatin1(items[values.addressFormat])))
            item->setChecked(true);
    setDeleteAsks(values.confirmDeletion);
}

// The ending "..." tells the user that a question will follow before mails are deleted: "Delete
// mail(s)..." when asks is set, otherwise the bare caption.
void TFormPreview::setDeleteAsks(bool asks)
{
    // Composed from the translated caption, so a language change finds no text of its own here.
    action("ActionNachrichtLoeschen")->setText(_("Delete mail(s)") + (asks ? QStringLiteral("...") : QString()));
}

// Keeps the panel and the menu mark equal. Setting the mark here does not emit infoPanelToggled(),
// so a receiver of that signal can call this without starting a loop.
void TFormPreview::setInfoPanelShown(bool shown)
{
    panelInfo->setVisible(shown);
    action("ActionToggleShowInfoPanel")->setChecked(shown);
}

void TFormPreview::setStatusText(const QString &text) { labelInfo->setText(text); }

// Takes the finished decisions and only applies them; the rules behind them lie with the caller. A
// disabled action is also off for its shortcut, its menu entries and its tool button.
void TFormPreview::setCommandStates(const PreviewCommandStates &states)
{
    const auto set = [this](const char *name, bool enabled) {
        if (QAction *command = action(name))
            command->setEnabled(enabled);
    };
    action("ActionAutoQueryOnDelete")->setChecked(states.autoQueryOnDelete);
    set("ActionViewSourceText", states.viewSourceText);
    set("ActionViewHTMLSource", states.viewHtmlSource);
    set("ActionViewHeader", states.viewHeader);
    set("ActionViewSpamLog", states.viewSpamLog);
    // These four work on the selected mails and share one flag, while reply and save have flags of
    // their own.
    for (const char *name :
         {"ActionGelesenStatus", "ActionSpamMarkierung", "ActionNachrichtLoeschen", "ActionRetrieveFullMail"})
        set(name, states.mailCommands);
    set("ActionNachrichtBeantworten", states.reply);
    set("ActionNachrichtSpeichern", states.save);
    set("ActionQueryServerWithDeleteMarks", states.queryWithDeleteMarks);
}

bool TFormPreview::showsSourceText() const { return action("ActionViewSourceText")->isChecked(); }

int TFormPreview::messageLines() const
{
    // An empty QTextDocument still has one block, so it has to be told apart to give 0. Blocks are
    // paragraphs, so a long line that wraps counts once.
    return browser->document()->isEmpty() ? 0 : browser->document()->blockCount();
}


void TFormPreview::hideEvent(QHideEvent *event)
{
    // Minimising sends a spontaneous event and leaves the delays running. For a real hide they are
    // stopped before the signal goes out, so no mail is shown or reported as read by them
    // afterwards.
    if (!event->spontaneous()) {
        stopReading();
        emit hiding();
    }
    TBaseForm::hideEvent(event);
}

void TFormPreview::resizeEvent(QResizeEvent *event)
{
    TBaseForm::resizeEvent(event);
    // Runs after the base class has handled the new size, since the list part keeps its height and
    // may now leave too little for the message.
    limitSplitter();
}

void TFormPreview::limitSplitter()
{
    // With a splitter 500 high and a handle of 5 the limit is 445: a list part of 480 is set to
    // 445 and the message gets the remaining 50. A limit of zero or less, in a very low splitter,
    // changes nothing.
    const int limit = splitter->height() - splitter->handleWidth() - MessageMinimum;
    if (limit > 0 && panelTop->height() > limit)
        splitter->setSizes({limit, splitter->height() - splitter->handleWidth() - limit});
}

bool TFormPreview::eventFilter(QObject *watched, QEvent *event)
{
    // The wheel event is only watched: it goes on to the base class below, so the pane still
    // scrolls as usual after taking the focus.
    if (event->type() == QEvent::Wheel) {
        if (watched == browser->viewport())
            wheelOver(browser);
        else if (watched == listView->viewport())
            wheelOver(listView);
    } else if (event->type() == QEvent::MouseButtonDblClick && (watched == toolBar || watched == toolBarRow2)) {
        emit configureToolbarRequested();
        // The double click is used up here and does not reach the tool bar.
        return true;
    }
    return TBaseForm::eventFilter(watched, event);
}

// Gives the pane under the pointer the focus, so that keys act on what the wheel scrolls. While a
// modal dialog is open the focus stays as it is, and a pane that already has it keeps its caret.
void TFormPreview::wheelOver(QWidget *pane)
{
    // Qt hands the wheel to the pane under the pointer already; it also takes
    // the focus, as a click would.
    if (QApplication::activeModalWidget() || !pane->isVisible() || pane->hasFocus())
        return;
    // Must come before setFocus(), which could otherwise scroll to the old caret. The list needs
    // no such step.
    if (pane == browser)
        browser->setTextCursor(browser->cursorForPosition(CaretPoint));
    pane->setFocus(Qt::MouseFocusReason);
}

// Applies font and link settings and returns whether something differed, so the caller can tell if
// the text has to be shown again. An empty font name or a size of 0 or less keeps the present
// value.
bool TFormPreview::loadText(const PreviewViewValues &values)
{
    bool changed = false;
    QFont font = browser->font();
    if (!values.fontName.isEmpty() && values.fontName != font.family()) {
        font.setFamily(values.fontName);
        changed = true;
    }
    if (values.fontSize > 0 && values.fontSize != font.pointSize()) {
        font.setPointSize(values.fontSize);
        changed = true;
    }
    // Set once for both name and size, so a change of both lays the text out a single time.
    if (changed)
        browser->setFont(font);
    if (values.clickableLinks != browser->detectLinks()) {
        browser->setDetectLinks(values.clickableLinks);
        changed = true;
    }
    return changed;
}

// Passes on whether the source text view is on, so the receiver can tell a save of the raw message
// from a save of the part shown.
void TFormPreview::saveMail() { emit saveRequested(showsSourceText()); }

void TFormPreview::copyText()
{
    // Without a selection the clipboard is left alone here, and the receiver of the signal decides
    // what to do.
    if (browser->textCursor().selectedText().isEmpty()) {
        emit copyWithoutSelection();
        return;
    }
    browser->copy();
}

void TFormPreview::selectAllText() { browser->selectAll(); }

// Reports the tab that is already chosen once more, so a changed header, HTML or spam log mark
// takes the same path as a click on a tab. The source text action has its own signal instead.
void TFormPreview::viewToggled() { emit partChosen(tabs->currentIndex()); }

// These slots only pass on the kind of mails wanted; the selection in the list is not changed
// here.
void TFormPreview::selectAll() { emit selectRequested(MailChoice::All); }
void TFormPreview::selectRead() { emit selectRequested(MailChoice::Read); }
void TFormPreview::selectUnread() { emit selectRequested(MailChoice::Unread); }
void TFormPreview::selectSpam() { emit selectRequested(MailChoice::Spam); }
void TFormPreview::selectNew() { emit selectRequested(MailChoice::New); }
void TFormPreview::selectOld() { emit selectRequested(MailChoice::Old); }

void TFormPreview::divideWindow()
{
    // The tool bars lie in the message part, so their height is taken off before halving. With a
    // panel of 600 and bars of 60 in total, half is 270: the list part gets 270 and the message
    // part 330, of which 270 are left below the bars. A hidden second row does not count.
    const int toolbarHeight = toolBar->height() + (toolBarRow2->isVisible() ? toolBarRow2->height() : 0);
    const int half = (panelMain->height() - toolbarHeight) / 2;
    splitter->setSizes({half, splitter->height() - half});
}
