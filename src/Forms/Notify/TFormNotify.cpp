/*
 * Shows a list of accounts with new mail and turns its commands into signals, leaving the work
 * behind them to whoever connects. Rows hold an account's event id instead of a pointer: findRow()
 * and selectedServer() turn the id back into an account each time, so a deleted account yields
 * none. The numbers are kept as the row's text, which addServer() and refreshServer() read back to
 * add to or limit them. Adding, removing or selecting a row and setting the account list all lead
 * to updateSelectedAction(), which decides whether the command for the selected account is
 * enabled.
 */
#include "Forms/Notify/TFormNotify.h"

#include "Accounts/BaseServer.h"
#include "Accounts/Servers.h"
#include "Forms/Pictures/Pictures.h"
#include "Forms/Toolbar/ToolbarCommands.h"
#include "Forms/Toolbar/ToolbarWidgetView.h"
#include "Forms/Desktop/BalloonText.h"
#include "Platform/Texts/Gettext.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using Gettext::_;

namespace {

constexpr int PanelHeight = 41;
constexpr int IconWidth = 32;
constexpr int ImageOK = 17;
constexpr int ImageEMailProgram = 7;
constexpr int ImageMailWindowOpen = 4;
constexpr int ImageMailWindowSelected = 38;
constexpr int ImageWindow = 11;
constexpr int AccountRole = Qt::UserRole;

// The account of the event id while it exists and is still in the account list.
BaseServer *listedAccount(quint64 eventId, Servers *servers)
{
    BasePropertyServer *account = BasePropertyServer::fromEventId(eventId);
    // A missing list counts as not listed, so no row has an account until setAccounts() gives a
    // list.
    if (!account || !servers || servers->indexOf(account) == -1)
        return nullptr;
    return dynamic_cast<BaseServer *>(account);
}

} // namespace

// The icon and label take the panel as parent, so the panel must stay declared before them in the
// class: members are initialised in declaration order. Widgets and actions belong to their Qt
// parents and go with the form.
TFormNotify::TFormNotify(QWidget *owner)
    : TBaseForm(owner), panel(new QWidget(this)), icon(new QLabel(panel)), label(new QLabel(panel)),
      listView(new QTreeWidget(this)), toolBar(new QToolBar(this)), popupMenuToolbar(new QMenu(this))
{
    setObjectName(QStringLiteral("FormNotify"));
    setWindowTitle(QApplication::applicationDisplayName());
    // Replaces all window flags, so setStaysOnTop() has to come later, or its flag would be lost.
    setWindowFlags(Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(553, 250);

    panel->setObjectName(QStringLiteral("Panel"));
    panel->setFixedHeight(PanelHeight);
    icon->setObjectName(QStringLiteral("Icon"));
    icon->setFixedSize(IconWidth, IconWidth);
    TBaseForm::setImageFromList(icon, ImageWindow);
    label->setObjectName(QStringLiteral("Label"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setText(_("There are new mails on the following servers!"));
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    panelLayout->addWidget(icon);
    panelLayout->addWidget(label, 1);

    listView->setObjectName(QStringLiteral("ListView"));
    listView->setRootIsDecorated(false);
    listView->setSelectionMode(QAbstractItemView::SingleSelection);
    listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView->setHeaderLabels({_("Label"), _("Mails"), _("New Mails")});
    listView->setColumnWidth(LabelColumn, 180);
    listView->setColumnWidth(MailsColumn, 100);
    listView->setColumnWidth(NewMailsColumn, 100);
    // actionMailWindowSelected is still null here; the list has no rows until the constructor is
    // done, so the handler cannot run too early.
    connect(listView, &QTreeWidget::itemSelectionChanged, this, [this] { updateSelectedAction(); });

    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->setIconSize(QSize(ToolbarWidgetView::SmallImage, ToolbarWidgetView::SmallImage));
    toolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(toolBar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popupMenuToolbar->popup(toolBar->mapToGlobal(at)); });
    popupMenuToolbar->setObjectName(QStringLiteral("PopupMenuToolbar"));

    actionOK = addAction("ActionOK", _("&OK"), _("Close notification window"), QKeySequence(Qt::Key_Escape), ImageOK);
    actionEMailProgram = addAction("ActionEMailProgram", _("&E-mail Program"), _("Start e-mail program"),
                                   QKeySequence(Qt::ALT | Qt::Key_P), ImageEMailProgram);
    actionMailWindowOpen =
        addAction("ActionMailWindowOpen", _("Open Mail &Window"), _("Show the mail list and preview window"),
                  QKeySequence(Qt::ALT | Qt::Key_E), ImageMailWindowOpen);
    actionMailWindowSelected = addAction("ActionMailWindowSelected", _("Open &Selected Mails"),
                                         _("Show the mail list and preview window of selected server"),
                                         QKeySequence(Qt::ALT | Qt::Key_S), ImageMailWindowSelected);
    // Image -1 gives an action without an icon, and the empty hint makes the caption its tool tip.
    actionToggleToolbarCaption =
        addAction("ActionToggleToolbarCaption", _("Show caption of tool bar items"), {}, {}, -1);
    actionToggleToolbarLargeIcons =
        addAction("ActionToggleToolbarLargeIcons", _("Use large icons for tool bar"), {}, {}, -1);
    for (QAction *toggle : {actionToggleToolbarCaption, actionToggleToolbarLargeIcons}) {
        toggle->setCheckable(true);
        popupMenuToolbar->addAction(toggle);
    }
    ToolbarCommands::addButtons(toolBar, {{"ToolButtonOK", actionOK},
                                          {"ToolButtonEMailProgram", actionEMailProgram},
                                          {"ToolButtonDetailOpen", actionMailWindowOpen},
                                          {"ToolButtonDetailSelected", actionMailWindowSelected}});
    actionMailWindowSelected->setEnabled(false);

    connect(actionOK, &QAction::triggered, this, [this] { hide(); });
    connect(actionEMailProgram, &QAction::triggered, this, [this] { emailProgramCommand(); });
    connect(actionMailWindowOpen, &QAction::triggered, this, [this] { mailWindowOpenCommand(); });
    connect(actionMailWindowSelected, &QAction::triggered, this, [this] { mailWindowSelectedCommand(); });
    // Connected to triggered, which setChecked() does not emit, so setting the check mark from
    // code is not taken for a user's toggle.
    connect(actionToggleToolbarCaption, &QAction::triggered, this, &TFormNotify::toolbarCaptionsToggled);
    connect(actionToggleToolbarLargeIcons, &QAction::triggered, this, &TFormNotify::toolbarLargeIconsToggled);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addWidget(listView, 1);
    layout->addWidget(toolBar);
}

// Makes an action owned by the form. It is also added to the form itself, so its shortcut works in
// the window whether or not a button or menu shows it; the base call is qualified because this
// overload hides it.
QAction *TFormNotify::addAction(const char *name, const QString &caption, const QString &hint, const QKeySequence &key,
                                int image)
{
    auto *action = new QAction(image >= 0 ? Pictures::menu(image) : QIcon(), caption, this);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    QWidget::addAction(action);
    return action;
}

QTreeWidgetItem *TFormNotify::findRow(const BasePropertyServer *account) const
{
    // Without this test a null account would match the first row whose account is gone, as its id
    // resolves to null too.
    if (!account)
        return nullptr;
    for (int i = 0; i < listView->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = listView->topLevelItem(i);
        // Compared by the living account of the row's id: the account given may
        // be gone already, and a new one may sit at a freed one's address.
        if (BasePropertyServer::fromEventId(row->data(LabelColumn, AccountRole).toULongLong()) == account)
            return row;
    }
    return nullptr;
}

void TFormNotify::fillRow(QTreeWidgetItem *row, const BasePropertyServer &account, int previousNewMails)
{
    row->setText(LabelColumn, BalloonText::singleLine(account.getDescription()));
    row->setText(MailsColumn, QString::number(account.getMailCount()));
    // Summed as qint64, so two large int counts cannot overflow; 2 shown before and 3 new give 5.
    row->setText(NewMailsColumn, QString::number(qint64(account.getNewCount()) + previousNewMails));
}

void TFormNotify::addServer(BasePropertyServer *account)
{
    if (!account)
        return;
    // Painting is held back until the row is complete; each path from here must reach the call
    // that turns it on again.
    listView->setUpdatesEnabled(false);
    QTreeWidgetItem *row = findRow(account);
    int previous = 0;
    if (row) {
        bool number = false;
        // A row already there keeps its sum: the number is read back from its text, and a text
        // that is no int counts as 0.
        previous = row->text(NewMailsColumn).toInt(&number);
        if (!number)
            previous = 0;
    } else {
        row = new QTreeWidgetItem(listView);
        // The id must be stored before setCurrentItem(), whose selection signal looks up the
        // account through it.
        row->setData(LabelColumn, AccountRole, QVariant::fromValue(account->getEventId()));
    }
    fillRow(row, *account, previous);
    listView->setCurrentItem(row);
    listView->scrollToItem(row);
    listView->setUpdatesEnabled(true);
    // Needed for a row that was already selected, as no selection signal comes then.
    updateSelectedAction();
}

void TFormNotify::refreshServer(const BasePropertyServer *account)
{
    // A row is found only for an account that still lives.
    QTreeWidgetItem *row = findRow(account);
    if (!row)
        return;
    const qint64 mails = account->getMailCount();
    row->setText(MailsColumn, QString::number(mails));
    // More new mails than the account still holds have left the server.
    bool number = false;
    // With 5 new mails shown and 3 mails left the row shows 3; with 2 shown it keeps 2.
    const qint64 newMails = row->text(NewMailsColumn).toLongLong(&number);
    if (number && newMails > mails)
        row->setText(NewMailsColumn, QString::number(mails));
}

void TFormNotify::removeServer(const BasePropertyServer *account)
{
    // Deleting the item takes it out of the tree, and deleting null does nothing. The row is found
    // only while the account's id still resolves, so this must be called before the account is
    // gone.
    delete findRow(account);
    updateSelectedAction();
}

BaseServer *TFormNotify::selectedServer() const
{
    const QList<QTreeWidgetItem *> selected = listView->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    return listedAccount(selected.first()->data(LabelColumn, AccountRole).toULongLong(), accounts ? accounts() : nullptr);
}

void TFormNotify::updateSelectedAction() { actionMailWindowSelected->setEnabled(selectedServer() != nullptr); }

void TFormNotify::showEvent(QShowEvent *event)
{
    // Emitted before measuring, since the handler may change the icon size or captions and with
    // them the tool bar's size hint.
    emit aboutToShow();
    updateSelectedAction();
    const int frame = frameGeometry().height() - geometry().height();
    setMinimumHeight(toolBar->sizeHint().height() + label->sizeHint().height() + frame);
    TBaseForm::showEvent(event);
}

void TFormNotify::emailProgramCommand()
{
    emit mailProgramRequested(selectedServer());
    hide();
}

void TFormNotify::mailWindowOpenCommand()
{
    hide();
    emit previewRequested();
}

void TFormNotify::mailWindowSelectedCommand()
{
    // Asked again because the account may have left the list since the action was enabled; the
    // window then stays open.
    BaseServer *account = selectedServer();
    if (!account) {
        actionMailWindowSelected->setEnabled(false);
        return;
    }
    hide();
    emit previewOfAccountRequested(account);
}

void TFormNotify::setStaysOnTop(bool onTop)
{
    // Qt hides a visible window when its flags change, so it would need to be shown again
    // afterwards; createForm() calls this while the form is still new.
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    setAttribute(Qt::WA_ShowWithoutActivating, onTop);
}

void TFormNotify::setAccounts(std::function<Servers *()> list)
{
    // The function is kept and called at each lookup, so whatever it refers to has to outlive the
    // form.
    accounts = std::move(list);
    updateSelectedAction();
}

TFormNotify::ToolbarViews TFormNotify::toolbarViews() const
{
    return {toolBar, actionToggleToolbarCaption, actionToggleToolbarLargeIcons};
}
