/*
 * Keeps the preview window in step with the accounts: it builds the form, remembers the selected
 * account and derives the status line and command states. The sub-controllers reach the window
 * through callbacks from parts(), and the mail display calls back for list membership, state
 * changes and the save dialog. The selected account and the all-accounts setting together decide
 * what the status line counts. The links must be set before the window is toggled or shown. Status
 * and toolbar updates do nothing while there is no form.
 */
#include "PreviewWindowController.h"

#include "Accounts/BaseServer.h"
#include "Accounts/Servers.h"
#include "Forms/Links/CoreLinks.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/Preview/DeleteMails/DeleteMailsController.h"
#include "Forms/Preview/MessageBrowser.h"
#include "Forms/Preview/SaveDialog.h"
#include "Forms/Preview/TFormPreview.h"
#include "Forms/Sections.h"
#include "Forms/Links/MainWindowLinks.h"
#include "Platform/StringHelper.h"
#include "Platform/DateTime.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/ProgramDates.h"
#include "Platform/Texts/TextFormat.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Settings/SettingsDetail.h"

#include <QLabel>
#include <QTabBar>

#include <cmath>

using Gettext::_;
using Gettext::_n;

namespace {

Servers *servers() { return GlobalSettings::instance ? GlobalSettings::instance->getServers() : nullptr; }

bool holdsMails(const BasePropertyServer *account) { return account && account->getMailCount() > 0; }

// A missing settings section counts as "all accounts".
bool allServers()
{
    SettingsDetail *detail = Sections::detail();
    return !detail || detail->getAllServers();
}

void setAllServers(bool value)
{
    if (SettingsDetail *detail = Sections::detail())
        detail->setAllServers(value);
}

} // namespace

// The order follows the member declarations: the list takes the selector's pointer and the deleter
// takes the list's. parts() is called before the list, deleter and display exist, which works
// because its callbacks capture only this object; the controllers must not call them from their
// constructors.
PreviewWindowController::PreviewWindowController()
    : selector(std::make_unique<ComboBoxController>(parts())),
      list(std::make_unique<MailListController>(parts(), selector.get())),
      deleter(std::make_unique<DeleteMailsController>(list.get()))
{
    display.setListedCheck([this](Mail *mail) { return list->containsMail(mail); });
    display.setChangedHandler([this] { updateToolbar(); });
    display.setSaveChooser([this](QString &fileName, int &filter, const QString &folder) {
        return SaveDialog::choose(getForm(), fileName, filter, folder);
    });
}

// Hiding here, while the members still exist, lets the hiding handler clear the display and store
// the columns.
PreviewWindowController::~PreviewWindowController() { hide(); }

// Each callback looks the form up when called, so the table can be made before any form exists and
// gives null widgets until createForm has set one.
PreviewParts PreviewWindowController::parts()
{
    PreviewParts p;
    p.form = [this]() -> QWidget * { return getForm(); };
    p.mailList = [this]() -> OwnerDataListView * {
        TFormPreview *form = getPreviewForm();
        return form ? form->views().mailList : nullptr;
    };
    p.serverBox = [this]() -> QComboBox * {
        TFormPreview *form = getPreviewForm();
        return form ? form->views().serverBox : nullptr;
    };
    p.richEdit = [this]() -> QTextEdit * {
        TFormPreview *form = getPreviewForm();
        return form ? form->views().text : nullptr;
    };
    p.currentServer = [this] { return selectedServer; };
    p.selectServer = [this](BasePropertyServer *account) { selectServer(account); };
    p.isCurrentMail = [this](const Mail *mail) { return display.isCurrentMail(mail); };
    // The display takes a non-const mail while the callback accepts a const one, hence the cast.
    p.resetMail = [this](const Mail *mail) { display.resetMail(const_cast<Mail *>(mail)); };
    p.clear = [this] { display.clear(); };
    p.updateToolbar = [this] { updateToolbar(); };
    return p;
}

// qobject_cast passes null through, so one null check by the caller covers a window not yet
// created.
TFormPreview *PreviewWindowController::getPreviewForm() const { return qobject_cast<TFormPreview *>(getForm()); }

// The window settings are handed over on each call, but a form is built only once. Until setForm
// runs, getPreviewForm still returns null, which is why the new form is passed on directly.
// attachBox takes no widget and has to find the box through the callbacks, so it must follow
// setForm.
void PreviewWindowController::createForm()
{
    setWindowSettings(Sections::detail());
    setCenterOnOwner(false);
    if (getForm())
        return;
    auto *form = new TFormPreview(sharedCommands());
    bindCommands(form);
    const PreviewViews views = form->views();
    display.setWidgets({views.tabs, views.text, views.image, views.error, views.viewHeader, views.viewHtmlSource,
                        views.viewSourceText, views.viewSpamLog});
    restoreColumns(form);
    if (SettingsDetail *detail = Sections::detail())
        form->setListHeight(detail->getSplitter());
    setForm(form);
    list->attachView(views.mailList);
    selector->attachBox();
}

BasePropertyServer *PreviewWindowController::listed(BasePropertyServer *account) const
{
    Servers *all = servers();
    return account && all && all->indexOf(account) >= 0 ? account : nullptr;
}

// Without mails there is nothing to preview, so the toggle acts on the main window instead.
void PreviewWindowController::toggle(QWidget *)
{
    if (isVisible())
        hide();
    else if (links->core.hasMails())
        showDefault();
    else if (QWidget *main = links->mainWindow.mainWindowForm(); main && main->isVisible())
        links->mainWindow.hideMainWindow();
    else
        links->mainWindow.showMainWindow();
}

void PreviewWindowController::showDefault()
{
    if (allServers()) {
        show();
        setAllServers(true);
        links->mainWindow.updateMainWindowActions();
    } else {
        showForServer(selectedServer);
    }
}

// A null account means all accounts. An account without mail does not replace the selection: asked
// for one with 0 mails while the selected one has 4, the window stays with the latter.
// selectedServer is read after show(), because the shown handler may just have changed it.
void PreviewWindowController::showForServer(BasePropertyServer *account)
{
    show();
    if (!account)
        setAllServers(true);
    else if (holdsMails(account))
        selectServer(account);
    else if (BasePropertyServer *kept = listed(selectedServer); holdsMails(kept))
        selectServer(kept);
    links->mainWindow.updateMainWindowActions();
}

// An account removed in the meantime becomes null in listed(), and all accounts are shown.
void PreviewWindowController::showNewMailServer() { showForServer(listed(newMailServer)); }

void PreviewWindowController::setNewMailServer(BasePropertyServer *account) { newMailServer = account; }

// The account is remembered even while the window is hidden, and the next show picks it up if it
// has mail. A null or unchanged account only refreshes the status line. The all-accounts setting
// is not touched; callers set it themselves.
void PreviewWindowController::selectServer(BasePropertyServer *account)
{
    if (account && account != selectedServer) {
        selectedServer = account;
        if (isVisible() && holdsMails(account)) {
            selector->fill();
            list->fill(true);
        }
    }
    updateStatus();
}

void PreviewWindowController::refreshAfterQuery()
{
    if (isVisible()) {
        selector->fill();
        list->fill(false);
        // The selector was just filled, so a count of 0 means there is nothing left to choose and
        // the window closes.
        if (getPreviewForm() && selector->count() == 0)
            hide();
    }
    updateStatus();
    updateToolbar();
}

void PreviewWindowController::addArrivedMails(BasePropertyServer *account)
{
    // Only the new rows: a refill would sort every mail again and lose the row in view.
    if (isVisible()) {
        selector->fill();
        list->addArrivedMails(account);
    }
    updateStatus();
}

// A hidden window's selector is emptied as well, so it keeps no outdated accounts; the shown
// handler fills it again.
void PreviewWindowController::refreshServerList()
{
    if (!getPreviewForm())
        return;
    selector->clear();
    if (isVisible())
        selector->fill();
}

void PreviewWindowController::applySettings()
{
    if (!getPreviewForm())
        return;
    list->redraw();
    selector->redraw();
    applyTextSettings();
}

QString PreviewWindowController::statusText() const
{
    qint64 count = 0;
    quint64 size = 0;
    double last = 0;
    QString text;
    // A selected account that has left the list becomes null, and the text then gives the totals.
    BasePropertyServer *selected = listed(selectedServer);
    if (selected && !allServers()) {
        count = selected->getMailCount();
        size = quint64(selected->getMailboxSize());
        last = selected->getLastQuery();
        text = _n("Selected server contains %s mail occupying %s.", "Selected server contains %s mails occupying %s.",
                  count);
    } else {
        if (Servers *all = servers()) {
            for (int i = 0; i < all->count(); ++i) {
                const BasePropertyServer *account = all->get(i);
                count += account->getMailCount();
                size += quint64(account->getMailboxSize());
                // The latest query of all accounts counts, while mails and sizes are added up: two
                // accounts with 3 and 4 mails give 7.
                last = std::max(last, account->getLastQuery());
            }
        }
        text = _n("All servers contain %s mail occupying %s.", "All servers contain %s mails occupying %s.", count);
    }
    text = TextFormat::format(text, {QString::number(count), StringHelper::formatSize(size)});
    // last stays 0 when no account reports a query, and the sentence is then left out. Rounding
    // treats values below 0.5 the same way.
    if (std::round(last) != 0) {
        const QString when = ProgramDates::dateTime(DateTime::toQDateTime(last));
        text += QLatin1Char(' ') + TextFormat::format(_("Last query %s"), {when}) + QLatin1Char('.');
    }
    return text;
}

// The delete caption and the status line are built from translated text, so both are set again.
void PreviewWindowController::languageChanged()
{
    if (TFormPreview *form = getPreviewForm())
        form->setDeleteAsks(viewValues().confirmDeletion);
    updateStatus();
}

void PreviewWindowController::updateStatus()
{
    if (TFormPreview *form = getPreviewForm())
        form->setStatusText(statusText());
}

// Command states are computed afresh from selection, display and settings. Replying needs exactly
// one selected mail, saving also needs text in the view; with two mails selected both are off
// while the mail commands stay on.
void PreviewWindowController::updateToolbar()
{
    TFormPreview *form = getPreviewForm();
    if (!form)
        return;
    SettingsCommon *common = Sections::common();
    const int n = list->countSelected();
    const bool source = form->showsSourceText();
    const bool html = display.isHtmlShown();
    const bool spamCheck = common && common->getSpamCheck();
    PreviewCommandStates states;
    states.autoQueryOnDelete = !common || common->getAutoQueryOnMessageDelete();
    states.viewSourceText = n >= 1;
    states.viewHtmlSource = n >= 1 && !source && html;
    states.viewHeader = n >= 1 && !source;
    states.viewSpamLog = n >= 1 && !source && spamCheck;
    states.mailCommands = n >= 1;
    states.reply = n == 1;
    states.save = n == 1 && form->messageLines() > 0;
    if (Servers *all = servers()) {
        for (int i = 0; i < all->count() && !states.queryWithDeleteMarks; ++i) {
            BasePropertyServer *account = all->get(i);
            // With automatic querying on, only a deactivated account with delete marks enables the
            // command; with it off, any account with marks does. The loop stops at the first
            // match.
            states.queryWithDeleteMarks =
                account->getDeleteQueue().notEmpty()
                && (!states.autoQueryOnDelete || account->getMode() == QueryMode::Deactivated);
        }
    }
    form->setCommandStates(states);
    form->restartSwapOut();
}

void PreviewWindowController::queryServersWithDeleteMarks()
{
    Servers *all = servers();
    if (!all)
        return;
    for (int i = 0; i < all->count(); ++i) {
        // The list holds the base type, and only a BaseServer can be queried; others give null and
        // are skipped, as are busy accounts. The mode, which matters for enabling the command, is
        // not checked here.
        auto *account = dynamic_cast<BaseServer *>(all->get(i));
        if (account && account->getDeleteQueue().notEmpty() && !account->isBusy())
            links->core.query(account);
    }
}

// The pointers are cleared first, because the refills below ask for the current account through
// the callbacks and must not get the one being removed.
void PreviewWindowController::forgetServer(BasePropertyServer *account)
{
    if (selectedServer == account)
        selectedServer = nullptr;
    if (newMailServer == account)
        newMailServer = nullptr;
    deleter->forgetServer(account);
    if (isVisible()) {
        display.clear();
        refreshServerList();
        list->fill(true);
    }
}

// Passing the account on as a BasePropertyServer needs the full BaseServer class, which is
// included here.
void PreviewWindowController::showPreviewForServer(BaseServer *account) { showForServer(account); }

void PreviewWindowController::setPreviewNewMailServer(BaseServer *account) { setNewMailServer(account); }

void PreviewWindowController::removeMailFromPreview(Mail *mail) { list->removeMail(mail); }

void PreviewWindowController::refreshMailInPreview(Mail *mail)
{
    list->refreshMail(mail);
    display.refreshMail(mail);
}

void PreviewWindowController::forgetServerInPreview(BaseServer *account) { forgetServer(account); }
