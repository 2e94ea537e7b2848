/*
 * Builds the main window's widgets, commands and menus in code and reports what the user does as
 * signals. The constructor creates the commands first, because menus, tool bar and state setters
 * find them by object name through action(). Each command is one QAction shared by the menus and
 * the tool bar, so enabling, hiding or checking it once changes it wherever it appears. User input
 * leaves as commandRequested and similar signals, while the owner pushes layout, command states
 * and status text back in through the setters. Closing is only requested, and the receiver decides
 * what happens.
 */
#include "Forms/MainWindow/TFormVelmorant.h"

#include "Accounts/BasePropertyServer.h"
#include "Forms/Base/VersionHeader.h"
#include "Forms/MainWindow/AccountListView.h"
#include "Forms/MainWindow/ListViewController.h"
#include "Forms/MainWindow/Listviewitems.h"
#include "Forms/Pictures/Pictures.h"
#include "Forms/Toolbar/ToolbarCommands.h"
#include "Platform/Texts/Gettext.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using Gettext::_;
using Gettext::N_;

namespace {
constexpr int LogoHeight = 48;
constexpr int ListMinimumHeight = 47;
constexpr int ButtonWidth = 155;
// Lower bound only: pauseColumnWidth widens the column when a mode text needs more.
constexpr int PauseWidth = 50;
// Five ticks a second.
constexpr int AnimationMs = 200;
constexpr int NewServerWizardMs = 2000;

// The account list's state pictures: automatic, busy and error are the tray's
// pictures of those states, manual and deactivated the pictures of their
// commands, then the tray's new-mail pictures played forward and back.
QList<QIcon> stateIcons()
{
    // These take positions 0 to 4, so the animation frames start at position 5. Inserting a
    // picture here shifts all the frames.
    QList<QIcon> icons{Pictures::trayStatic(0), Pictures::trayStatic(1), Pictures::trayStatic(2), Pictures::menu(37),
                       Pictures::menu(8)};
    constexpr int Distinct = Pictures::NewMailPictureCount;
    // Counts up through the distinct pictures and then mirrors back. With 4 pictures and 6 frames,
    // for instance, the frames would be 0, 1, 2, 3, then 6 - 4 = 2 and 6 - 5 = 1, so a repeating
    // cycle shows neither end twice in a row.
    for (int frame = 0; frame < Listviewitems::AnimationFrames; ++frame)
        icons << Pictures::newMailPicture(frame < Distinct ? frame : Listviewitems::AnimationFrames - frame);
    return icons;
}
// At least as wide as the widest mode text in the list's font (italic, as a
// deactivated account is drawn), blanks on both sides included: none is cut.
int pauseColumnWidth(const QFont &font)
{
    QFont italic(font);
    italic.setItalic(true);
    const QFontMetrics metrics(italic);
    int widest = 0;
    // The translated texts are measured, so the width follows the language in use.
    for (const QString &text : {_("manual"), _("deactivated"), _("active")})
        widest = qMax(widest, metrics.horizontalAdvance(QLatin1Char(' ') + text + QLatin1Char(' ')));
    // One pixel is added to the widest text. A text of 61 pixels gives 62, while one of 40 gives
    // 41 and so falls back to the minimum of 50.
    return qMax(PauseWidth, widest + 1);
}
} // namespace

// The two logo labels are created as children of panelLogo, so the class has to declare panelLogo
// before them: members are initialised in the order of declaration. Apart from clientLayout, which
// gets its owner through setLayout, the parts have a Qt parent from the start and are freed with
// the form.
TFormVelmorant::TFormVelmorant(ListViewController *rows, const QList<QAction *> &sharedActions, QWidget *owner)
    : TBaseForm(owner), panelLogo(new QWidget(this)), imageVelmorant(new QLabel(panelLogo)),
      logoText(new QLabel(panelLogo)), listView(new AccountListView(rows, this)), toolBar(new QToolBar(this)),
      statusBar(new QStatusBar(this)), clientLayout(new QGridLayout), timerAnimation(new QTimer(this)),
      timerNewServerWizard(new QTimer(this))
{
    setObjectName(QStringLiteral("FormVelmorant"));
    setWindowTitle(QApplication::applicationDisplayName());
    setWindowFlags(Qt::Window);
    resize(601, 341);

    panelLogo->setObjectName(QStringLiteral("PanelLogo"));
    panelLogo->setFixedHeight(LogoHeight);
    imageVelmorant->setObjectName(QStringLiteral("ImageVelmorant"));
    logoText->setObjectName(QStringLiteral("PanelLogoText"));
    logoText->setTextFormat(Qt::PlainText);
    logoText->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    QFont logoFont = font();
    logoFont.setPointSizeF(logoFont.pointSizeF() + 1);
    logoFont.setBold(true);
    logoText->setFont(logoFont);
    auto *logoLayout = new QHBoxLayout(panelLogo);
    logoLayout->setContentsMargins(4, 0, 4, 2);
    logoLayout->addWidget(imageVelmorant);
    // The stretch factor gives the text all the width the picture leaves, and its alignment puts
    // it at the right edge.
    logoLayout->addWidget(logoText, 1);
    // A QLabel has no signal for a double click, so eventFilter watches both labels for it.
    imageVelmorant->installEventFilter(this);
    logoText->installEventFilter(this);
    VersionHeader::fill(panelLogo, imageVelmorant, logoText);

    listView->setObjectName(QStringLiteral("ListViewServer"));
    listView->setMinimumHeight(ListMinimumHeight);
    // Keeps a double click from opening an editor in the cell; it is reported through
    // rowDoubleClicked instead.
    listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView->header()->setSectionsClickable(false);
    // The headings are placeholders in English: the controller sets translated ones when the
    // window is shown. The Pause width is measured with the list's own font.
    listView->setColumns({{QStringLiteral("Label"), 150, Qt::AlignLeft},
                          {QStringLiteral("Status"), 150, Qt::AlignLeft},
                          {QStringLiteral("Pause"), pauseColumnWidth(listView->font()), Qt::AlignRight}});
    listView->setSmallImages(stateIcons(), QSize(16, 16));
    // Makes Qt emit customContextMenuRequested, which is connected further down, instead of
    // handling the right click itself.
    listView->setContextMenuPolicy(Qt::CustomContextMenu);

    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    toolBar->installEventFilter(this);

    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    statusBar->setSizeGripEnabled(true);

    timerAnimation->setObjectName(QStringLiteral("TimerAnimation"));
    timerAnimation->setInterval(AnimationMs);
    timerNewServerWizard->setObjectName(QStringLiteral("TimerNewServerWizard"));
    // Only the interval is set here; the timer stays idle until startWizardDelay.
    timerNewServerWizard->setInterval(NewServerWizardMs);

    // The order matters from here on. The menus and the tool bar look up commands by name, so both
    // the window's own and the shared commands have to be added before them. A shared command
    // added later would be left out of the menus without any message.
    createActions();
    addSharedActions(sharedActions);
    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenu"));
    createMenus(menuBar);
    createToolbar();
    // The position is given relative to the viewport, not to the list with its header, so it has
    // to be mapped from there.
    connect(listView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { listMenu()->popup(listView->viewport()->mapToGlobal(at)); });
    connect(toolBar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { toolbarMenu()->popup(toolBar->mapToGlobal(at)); });

    auto *panelClient = new QWidget(this);
    panelClient->setObjectName(QStringLiteral("PanelClient"));
    // Hands the layout to the panel, which owns it from now on.
    panelClient->setLayout(clientLayout);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    // A starting position until load brings the stored one. It follows createToolbar because it
    // also sets the widths of the buttons.
    placeToolbar(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout reserves room for the menu bar at the top, outside its contents.
    layout->setMenuBar(menuBar);
    layout->addWidget(panelLogo);
    // The stretch factor lets the client panel take the extra height when the window grows; logo
    // and status bar keep theirs.
    layout->addWidget(panelClient, 1);
    layout->addWidget(statusBar);

    bindCommands();
    timerAnimation->start();
}

// Turns each command of the window into commandRequested with its MainCommand, so the receiver
// needs no QAction. The shared commands are not in the table, as they are not commands of this
// form.
void TFormVelmorant::bindCommands()
{
    // Each name has to match an object name given in createActions exactly; the lookup below is
    // used without a test.
    const struct
    {
        const char *name;
        MainCommand command;
    } commands[] = {{"ActionAbfragen", MainCommand::Query},
                    {"ActionShowVorschau", MainCommand::ShowMails},
                    {"ActionNeu", MainCommand::NewServer},
                    {"ActionBearbeiten", MainCommand::EditServer},
                    {"ActionLoeschen", MainCommand::RemoveServer},
                    {"ActionSetAutomatic", MainCommand::SetAutomatic},
                    {"ActionSetManual", MainCommand::SetManual},
                    {"ActionSetDeactivated", MainCommand::SetDeactivated},
                    {"ActionShowError", MainCommand::ShowError},
                    {"ActionNeueVersion", MainCommand::CheckVersion},
                    {"ActionEinstellungenExport", MainCommand::ExportSettings},
                    {"ActionEinstellungenImport", MainCommand::ImportSettings},
                    {"ActionPortable", MainCommand::Portable},
                    {"ActionFAQ", MainCommand::Faq},
                    {"ActionDonate", MainCommand::Donate},
                    {"ActionToggleLogo", MainCommand::ToggleLogo},
                    {"ActionToggleToolbar", MainCommand::ToggleToolbar},
                    {"ActionToggleToolbarCaption", MainCommand::ToggleToolbarCaption},
                    {"ActionToggleToolbarLargeIcons", MainCommand::ToggleToolbarLargeIcons},
                    {"ActionToggleToolbarPosition", MainCommand::ToggleToolbarPosition},
                    {"ActionConfigToolbar", MainCommand::ConfigToolbar}};
    for (const auto &entry : commands) {
        // Copied for the lambda, which runs long after the table, a local array, is gone.
        const MainCommand command = entry.command;
        // triggered is emitted for a user's choice but not by setChecked, so the setters below can
        // correct check marks without running the command.
        connect(action(QString::fromLatin1(entry.name)), &QAction::triggered, this,
                [this, command] { emit commandRequested(command); });
    }
    // The connection belongs to this selection model. Setting another model on the list creates a
    // new one, and the connection would have to be made again.
    connect(listView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFormVelmorant::selectionTouched);
    // Clicking the row that is already selected changes no selection, so the click is reported as
    // well.
    connect(listView, &QAbstractItemView::clicked, this, &TFormVelmorant::selectionTouched);
    connect(listView, &QAbstractItemView::doubleClicked, this, &TFormVelmorant::rowDoubleClicked);
    connect(listView->header(), &QHeaderView::sectionMoved, this, &TFormVelmorant::columnsMoved);
    connect(timerAnimation, &QTimer::timeout, this, &TFormVelmorant::animationTick);
    connect(timerNewServerWizard, &QTimer::timeout, this, &TFormVelmorant::wizardDue);
}

// The form keeps ownership, so the pointers are valid only as long as it exists.
MainWindowViews TFormVelmorant::views() const
{
    return {listView, toolBar, action(QStringLiteral("ActionToggleToolbarCaption")),
            action(QStringLiteral("ActionToggleToolbarLargeIcons"))};
}

// Applies the stored layout but leaves the command states alone. The enabling of the tool-bar
// commands depends on the visibility set here, so setCommandStates has to follow.
void TFormVelmorant::load(const MainWindowLayout &layout)
{
    setLogoShown(layout.logo);
    setToolbarShown(layout.showToolbar);
    placeToolbar(layout.toolbarAbove);
}

// Hiding the action removes its entry from the menus, so nothing has to be rebuilt. Passing false
// brings the entries back.
void TFormVelmorant::setPortable(bool portable)
{
    for (const char *name : {"ActionEinstellungenImport", "ActionEinstellungenExport", "ActionPortable"})
        action(QString::fromLatin1(name))->setVisible(!portable);
}

void TFormVelmorant::setLogoShown(bool shown)
{
    panelLogo->setVisible(shown);
    // The check mark follows the panel, whether the change came from the settings or from a
    // command.
    action(QStringLiteral("ActionToggleLogo"))->setChecked(shown);
}

void TFormVelmorant::setToolbarShown(bool shown)
{
    toolBar->setVisible(shown);
    action(QStringLiteral("ActionToggleToolbar"))->setChecked(shown);
}

// Derives the enabled state of the commands from one set of values. A selected account that is
// busy, for example, can still be queried or given another mode, but neither edited nor removed.
void TFormVelmorant::setCommandStates(const MainWindowCommandStates &states)
{
    const auto command = [this](const char *name) { return action(QString::fromLatin1(name)); };
    const bool selected = states.accountChosen;
    command("ActionAbfragen")->setEnabled(selected);
    command("ActionBearbeiten")->setEnabled(selected && !states.accountBusy);
    command("ActionLoeschen")->setEnabled(selected && !states.accountBusy);
    command("ActionShowError")->setEnabled(selected && states.accountFailed);
    for (const char *name : {"ActionSetManual", "ActionSetAutomatic", "ActionSetDeactivated"})
        command(name)->setEnabled(selected);
    // For manual mode this gives true, false, false. Without an account or a mode the marks stay
    // as they were; without an account their commands are disabled anyway.
    if (selected && states.mode) {
        command("ActionSetManual")->setChecked(*states.mode == QueryMode::Manual);
        command("ActionSetAutomatic")->setChecked(*states.mode == QueryMode::Automatic);
        command("ActionSetDeactivated")->setChecked(*states.mode == QueryMode::Deactivated);
    }
    command("ActionShowVorschau")->setEnabled(states.mailsToShow);
    // isHidden tells whether the tool bar itself was hidden. isVisible would also be false while
    // the window around it is not on screen, and would disable these commands wrongly.
    const bool toolbarShown = !toolBar->isHidden();
    for (const char *name : {"ActionToggleToolbarCaption", "ActionToggleToolbarPosition",
                             "ActionToggleToolbarLargeIcons", "ActionConfigToolbar"})
        command(name)->setEnabled(toolbarShown);
}

// Changes this one command between two full updates; the next setCommandStates sets it again from
// its own values.
void TFormVelmorant::setShowErrorEnabled(bool enabled)
{
    action(QStringLiteral("ActionShowError"))->setEnabled(enabled);
}

// Checking one mode is enough, because the exclusive group from createActions unchecks the other
// two. A value that is neither manual nor automatic counts as deactivated.
void TFormVelmorant::setModeChecked(QueryMode mode)
{
    const char *name = mode == QueryMode::Manual      ? "ActionSetManual"
                       : mode == QueryMode::Automatic ? "ActionSetAutomatic"
                                                      : "ActionSetDeactivated";
    action(QString::fromLatin1(name))->setChecked(true);
}

// setCommandStates does not touch this command, so a disabled state lasts through selection
// changes until the next call here.
void TFormVelmorant::setUpdateCheckEnabled(bool enabled)
{
    action(QStringLiteral("ActionNeueVersion"))->setEnabled(enabled);
}

void TFormVelmorant::setStatusText(const QString &text)
{
    // Skips a repaint for an unchanged text. The message is shown without a timeout, so it stays
    // until it is replaced or cleared.
    if (statusBar->currentMessage() != text)
        statusBar->showMessage(text);
}

// Starting a running timer begins the wait anew. It is not a single-shot timer, so wizardDue comes
// every 2000 ms until stopWizardDelay.
void TFormVelmorant::startWizardDelay() { timerNewServerWizard->start(); }

void TFormVelmorant::stopWizardDelay() { timerNewServerWizard->stop(); }


// Searches the actions added to this widget, both its own and the shared ones, and returns the
// first with that name or null. Names from createActions are mostly used without a null test, so
// renaming a command there means changing each use of the name.
QAction *TFormVelmorant::action(const QString &name) const
{
    for (QAction *candidate : actions()) {
        if (candidate->objectName() == name)
            return candidate;
    }
    return nullptr;
}

// The new action is a child of the form and is freed with it. An empty key leaves the command
// without a shortcut.
QAction *TFormVelmorant::addAction(const char *name, const QString &caption, const QString &hint,
                                   const QKeySequence &key, int image)
{
    auto *created = new QAction(Pictures::menu(image), caption, this);
    created->setObjectName(QString::fromLatin1(name));
    created->setStatusTip(hint);
    created->setToolTip(hint);
    created->setShortcut(key);
    // Adding it to the widget makes action() find it and lets its shortcut work in the window even
    // if no menu shows it. The qualified name is needed because this class's own addAction hides
    // the inherited one.
    QWidget::addAction(created);
    return created;
}

// Only lists the commands on this widget; QWidget::addAction takes no ownership, so they stay with
// their owner. Null entries are skipped.
void TFormVelmorant::addSharedActions(const QList<QAction *> &shared)
{
    for (QAction *command : shared)
        if (command)
            QWidget::addAction(command);
}

void TFormVelmorant::createActions()
{
    addAction("ActionAbfragen", _("Start/stop &query"), _("Starts or stops querying the selected server"),
              QKeySequence(Qt::CTRL | Qt::Key_A), 10);
    addAction("ActionShowVorschau", _("Show mails..."),
              _("Opens the mail preview window showing the mails available on the servers"), QKeySequence(Qt::Key_F8),
              4);
    addAction("ActionNeu", _("Create &new server..."), _("Creates a new server that can be queried for new mails"),
              QKeySequence(Qt::CTRL | Qt::Key_N), 3);
    addAction("ActionBearbeiten", _("Edit server..."), _("Edits the options for the selected server"),
              QKeySequence(Qt::CTRL | Qt::Key_B), 6);
    addAction("ActionLoeschen", _("Remove server..."), _("Removes the selected server"),
              QKeySequence(Qt::CTRL | Qt::Key_E), 1);
    // A QActionGroup is exclusive by default, so at most one of the three modes is checked at a
    // time.
    auto *modes = new QActionGroup(this);
    for (QAction *mode :
         {addAction("ActionSetAutomatic", _("Automatic query"), _("Sets the selected server to automatic query mode"),
                    {}, 12),
          addAction("ActionSetManual", _("Manual query"), _("Sets the selected server to manual query mode"), {}, 37),
          addAction("ActionSetDeactivated", _("Deactivate query"), _("Deactivates the selected server"), {}, 8)}) {
        mode->setCheckable(true);
        modes->addAction(mode);
    }
    addAction("ActionShowError", _("Show error details..."),
              _("Shows the error details of the currently selected server"), QKeySequence(Qt::CTRL | Qt::Key_S), 13);
    addAction("ActionNeueVersion", _("Check for &new version"), _("Checks for an updated Velmorant version"),
              QKeySequence(Qt::CTRL | Qt::Key_R), 14);
    // The menu shows the first key of export and import.
    addAction("ActionEinstellungenExport", _("Export settings..."), _("Exports the current settings into a file"),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E), 24)
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E), QKeySequence(Qt::ALT | Qt::Key_X)});
    addAction("ActionEinstellungenImport", _("Import settings..."), _("Imports the current settings from a file"),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), 25);
    addAction("ActionPortable", _("Create portable Velmorant..."),
              _("Creates a portable Velmorant on an USB stick or similar"),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P), 23);
    // Being checkable, these flip their mark on a click before triggered is emitted. load and
    // placeToolbar set the marks for logo, tool bar and position to the actual state.
    for (QAction *toggle :
         {addAction("ActionToggleLogo", _("Show Velmorant logo"), _("Toggles the visibility of the Velmorant logo"), {},
                    -1),
          addAction("ActionToggleToolbar", _("Show toolbar"), _("Toggles the visibility of the tool bar"), {}, -1),
          addAction("ActionToggleToolbarCaption", _("Show caption of tool bar items"),
                    _("Toggles the visibility of the captions of the tool bar buttons"), {}, -1),
          addAction("ActionToggleToolbarPosition", _("Show tool bar above server list"),
                    _("Toggles the position of the tool bar between above and on the right"), {}, -1),
          addAction("ActionToggleToolbarLargeIcons", _("Use large icons for tool bar"),
                    _("Toggles between small and large icons for the tool bar buttons"), {}, -1)})
        toggle->setCheckable(true);
    addAction("ActionConfigToolbar", _("Configure toolbar buttons..."),
              _("Allows choosing which tool bar buttons should be visible"), {}, 29);
    addAction("ActionFAQ", _("FAQ..."), _("Opens the FAQ page"), {}, 15);
    addAction("ActionDonate", _("Donate..."), _("Shows information how to support the Velmorant development"), {}, 16);
}

// Fills the menus from lists of object names, in which "-" stands for a separator. An unknown name
// is skipped silently, so a misspelt one shows only as a missing entry.
void TFormVelmorant::createMenus(QMenuBar *menuBar)
{
    const auto fill = [this](QMenu *menu, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (QString::fromLatin1(name) == QLatin1String("-"))
                menu->addSeparator();
            else if (QAction *command = action(QString::fromLatin1(name)))
                menu->addAction(command);
        }
    };
    QMenu *file = menuBar->addMenu(_("File"));
    file->setObjectName(QStringLiteral("MenuFile"));
    fill(file, {"ActionToggleMain", "-", "ActionConfiguration", "-", "ActionEinstellungenImport",
                "ActionEinstellungenExport", "-", "ActionPortable", "-", "ActionQuit"});
    QMenu *server = menuBar->addMenu(_("Server"));
    server->setObjectName(QStringLiteral("MenuServer"));
    fill(server, {"ActionAbfragen", "-", "ActionQueryAutomatic", "ActionQueryAll", "ActionQueryManual", "-",
                  "ActionShowVorschau", "ActionEMailProgram", "-", "ActionNeu", "ActionBearbeiten", "ActionLoeschen",
                  "-", "ActionShowError", "ActionSetAutomatic"});
    QMenu *view = menuBar->addMenu(_("View"));
    view->setObjectName(QStringLiteral("MenuView"));
    fill(view, {"ActionToggleLogo", "-", "ActionToggleToolbar", "ActionToggleToolbarCaption",
                "ActionToggleToolbarPosition", "ActionToggleToolbarLargeIcons", "ActionConfigToolbar"});
    QMenu *help = menuBar->addMenu(_("Help"));
    help->setObjectName(QStringLiteral("MenuHelp"));
    fill(help, {"ActionNeueVersion", "-", "ActionFAQ", "ActionDonate", "-", "ActionAbout"});
}

// Built at the first right click and afterwards found again by its object name. Nothing needs
// refreshing, because the entries are the same actions whose states setCommandStates keeps up to
// date.
QMenu *TFormVelmorant::listMenu()
{
    if (auto *existing = findChild<QMenu *>(QStringLiteral("PopupMenuListView")))
        return existing;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenuListView"));
    for (const char *name :
         {"ActionAbfragen", "-", "ActionShowError", "-", "ActionShowVorschau", "ActionEMailProgram", "-", "ActionNeu",
          "ActionBearbeiten", "ActionLoeschen", "-", "ActionSetAutomatic", "ActionSetManual", "ActionSetDeactivated"}) {
        if (QString::fromLatin1(name) == QLatin1String("-"))
            menu->addSeparator();
        else if (QAction *command = action(QString::fromLatin1(name)))
            menu->addAction(command);
    }
    return menu;
}

// Works as listMenu does: created once as a child of the form, then reused by name.
QMenu *TFormVelmorant::toolbarMenu()
{
    if (auto *existing = findChild<QMenu *>(QStringLiteral("PopupMenuToolBar")))
        return existing;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenuToolBar"));
    for (const char *name : {"ActionToggleToolbar", "-", "ActionToggleToolbarCaption", "ActionToggleToolbarPosition",
                             "ActionToggleToolbarLargeIcons", "-", "ActionConfigToolbar"}) {
        if (QString::fromLatin1(name) == QLatin1String("-"))
            menu->addSeparator();
        else if (QAction *command = action(QString::fromLatin1(name)))
            menu->addAction(command);
    }
    // Marks this entry as the menu's default, which Qt styles usually draw in bold.
    menu->setDefaultAction(action(QStringLiteral("ActionConfigToolbar")));
    return menu;
}

void TFormVelmorant::createToolbar()
{
    const auto command = [this](const char *name) { return action(QString::fromLatin1(name)); };
    // The names keep the prefix "ToolButton", by which placeToolbar recognises the buttons. The
    // shared commands among them have to be added to the form before this runs.
    ToolbarCommands::addButtons(toolBar, {
                                             {"ToolButtonQuery", command("ActionAbfragen")},
                                             {"ToolButtonQueryAutomatic", command("ActionQueryAutomatic")},
                                             {"ToolButtonQueryAll", command("ActionQueryAll")},
                                             {"ToolButtonQueryManualServers", command("ActionQueryManual")},
                                             {"ToolButtonShowMails", command("ActionShowVorschau")},
                                             {"ToolButtonEmailProgram", command("ActionEMailProgram")},
                                             {"ToolButtonNew", command("ActionNeu")},
                                             {"ToolButtonEdit", command("ActionBearbeiten")},
                                             {"ToolButtonRemove", command("ActionLoeschen")},
                                             {"ToolButtonBasicConfiguration", command("ActionConfiguration")},
                                             {"ToolButtonExit", command("ActionQuit")},
                                         });
}

// Moves the tool bar above the list or to its right. It can be called again at any time with
// either value, since it takes both widgets out and lays them out afresh.
void TFormVelmorant::placeToolbar(bool above)
{
    toolbarAbove = above;
    // Both leave the grid first, or they would keep their old cells besides the new ones. On the
    // first call neither is in the grid, and removeWidget then does nothing.
    clientLayout->removeWidget(toolBar);
    clientLayout->removeWidget(listView);
    toolBar->setOrientation(above ? Qt::Horizontal : Qt::Vertical);
    // A QToolBar also has a tool button of its own for entries that do not fit, so the name prefix
    // picks out only the command buttons. Beside the list they are at least 155 wide, which evens
    // out the column; above it, 0 lifts that limit again.
    for (QToolButton *button : toolBar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        if (button->objectName().startsWith(QStringLiteral("ToolButton")))
            button->setMinimumWidth(above ? 0 : ButtonWidth);
    if (above) {
        clientLayout->addWidget(toolBar, 0, 0);
        clientLayout->addWidget(listView, 1, 0);
    } else {
        clientLayout->addWidget(listView, 0, 0);
        // Aligned to the top so that the tool bar keeps its own height instead of stretching along
        // the list.
        clientLayout->addWidget(toolBar, 0, 1, Qt::AlignTop);
    }
    if (QAction *position = action(QStringLiteral("ActionToggleToolbarPosition")))
        position->setChecked(above);
}

// Escape in a Qt dialog ends up here. The base version is not called, so the window stays open
// until the receiver of the signal hides it.
void TFormVelmorant::reject() { emit closeRequested(); }

void TFormVelmorant::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored. Only a show asked for by the program is reported, so the receiver does not repeat
    // its set-up.
    if (!event->spontaneous())
        emit shown();
}

void TFormVelmorant::closeEvent(QCloseEvent *event)
{
    // The window is only hidden; the program ends through its exit command.
    event->ignore();
    // Takes the same way out as reject, so the title bar and the keyboard lead to one handler.
    emit closeRequested();
}

// Only watches: the event goes on to the base class and its result is returned, so labels and tool
// bar still handle the double click as usual.
bool TFormVelmorant::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == imageVelmorant || watched == logoText)
            emit logoDoubleClicked();
        else if (watched == toolBar)
            emit toolbarDoubleClicked();
    }
    return TBaseForm::eventFilter(watched, event);
}
