// The preview window's commands and the wiring of its form.
#include "Forms/Preview/PreviewWindowController.h"

#include "Mail/Mail.h"
#include "Accounts/BaseServer.h"
#include "Accounts/Servers.h"
#include "Forms/Links/CoreLinks.h"
#include "Forms/Links/SharedActionLinks.h"
#include "Forms/Links/ToolbarLinks.h"
#include "Forms/MessageBox/MessageController.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/Preview/DeleteMails/DeleteMailsController.h"
#include "Forms/Preview/TFormPreview.h"
#include "Forms/Sections.h"
#include "Forms/Toolbar/ToolbarCommands.h"
#include "Platform/Texts/Gettext.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Settings/SettingsDetail.h"
#include "Settings/UiHooks.h"

#include <QAction>

using Gettext::_;

namespace {

Servers *servers() { return GlobalSettings::instance ? GlobalSettings::instance->getServers() : nullptr; }

// Without a settings section the value is dropped, and readers of the setting then fall back to
// "all accounts".
void setAllServers(bool value)
{
    if (SettingsDetail *detail = Sections::detail())
        detail->setAllServers(value);
}

} // namespace

// A name without a shared action is skipped, so the result can hold fewer than four entries.
// createForm hands the list to the form's constructor, so the shared actions must be linked before
// the form is made.
QList<QAction *> PreviewWindowController::sharedCommands() const
{
    QList<QAction *> commands;
    for (const char *name : {"ActionConfiguration", "ActionQueryAutomatic", "ActionQueryAll", "ActionQueryManual"})
        if (QAction *shared = links->sharedActions.sharedAction(QString::fromLatin1(name)))
            commands.append(shared);
    return commands;
}

// Runs once for each form, from createForm; a second call on the same form would run each command
// twice. The form is also the context object of the connections, so they end with it. Handlers
// that need the form mostly look it up again through getPreviewForm, which finds it only after
// setForm.
void PreviewWindowController::bindCommands(TFormPreview *form)
{
    QObject::connect(form, &TFormPreview::shown, form, [this] { onShown(); });
    QObject::connect(form, &TFormPreview::hiding, form, [this] { onHiding(); });
    QObject::connect(form, &TFormPreview::closeRequested, form, [this] { hide(); });
    QObject::connect(form, &TFormPreview::toggleReadRequested, form, [this] { list->invertStatus(true, false); });
    QObject::connect(form, &TFormPreview::toggleSpamRequested, form, [this] { list->invertStatus(false, true); });
    QObject::connect(form, &TFormPreview::deleteRequested, form, [this] { deleteSelected(); });
    QObject::connect(form, &TFormPreview::replyRequested, form, [this] { list->reply(); });
    QObject::connect(form, &TFormPreview::newMailRequested, form, [this] { newMail(); });
    QObject::connect(form, &TFormPreview::saveRequested, form,
                     [this](bool sourceText) { display.saveMail(list->getFocusedMail(), sourceText); });
    QObject::connect(form, &TFormPreview::copyWithoutSelection, form, [form] {
        MessageController::show(_("You haven't marked any text that could be copied to the clipboard!"),
                                MessageCodes::Ok, 36, nullptr, form);
    });
    QObject::connect(form, &TFormPreview::partChosen, form, [this](int index) { showPart(index); });
    QObject::connect(form, &TFormPreview::sourceTextToggled, form, [this] { renderFocusedMail(); });
    QObject::connect(form, &TFormPreview::retrieveFullRequested, form, [this] { list->retrieveFullMails(); });
    QObject::connect(form, &TFormPreview::selectRequested, form, [this](MailChoice choice) { selectMails(choice); });
    QObject::connect(form, &TFormPreview::mailProgramRequested, form, [this] { startMailProgram(); });
    QObject::connect(form, &TFormPreview::infoPanelToggled, form, [this] { toggleInfoPanel(); });
    QObject::connect(form, &TFormPreview::toolbarCaptionsToggled, form, [this] { toggleToolbarCaptions(); });
    QObject::connect(form, &TFormPreview::toolbarLargeIconsToggled, form, [this] { toggleToolbarLargeIcons(); });
    QObject::connect(form, &TFormPreview::configureToolbarRequested, form, [this] { configureToolbar(); });
    QObject::connect(form, &TFormPreview::queryDeletedRequested, form, [this] { queryServersWithDeleteMarks(); });
    QObject::connect(form, &TFormPreview::autoQueryToggled, form, [this] { toggleAutoQuery(); });
    QObject::connect(form, &TFormPreview::addressFormatChosen, form, [this](int format) { setAddressFormat(format); });
    QObject::connect(form, &TFormPreview::linkClicked, form, [this](const QUrl &url) { display.linkClicked(url); });
    QObject::connect(form, &TFormPreview::serverActivated, form,
                     [this](int index, int count) { serverActivated(index, count); });
    QObject::connect(form, &TFormPreview::commandsWanted, form, [this] { updateToolbar(); });
    // The form reports moved columns during a restore as well; storing then would overwrite the
    // saved layout with a half-restored one.
    QObject::connect(form, &TFormPreview::columnsMoved, form, [this, form] {
        if (!restoringColumns)
            storeColumns(form);
    });
    QObject::connect(form, &TFormPreview::rowFocused, form, [this](int row) { rowFocused(row); });
    QObject::connect(form, &TFormPreview::displayDue, form, [this](int row) { displayDue(row); });
    QObject::connect(form, &TFormPreview::readDue, form, [this](int row) { readDue(row); });
    QObject::connect(form, &TFormPreview::swapOutDue, form, [this] { swapOut(); });
}

// Each value has a fallback for a missing settings section: panel shown, names only, deletion
// asks, links clickable. Without the common section the font stays empty with size 0, which keeps
// the view's current font.
PreviewViewValues PreviewWindowController::viewValues() const
{
    PreviewViewValues values;
    SettingsCommon *common = Sections::common();
    SettingsDetail *detail = Sections::detail();
    values.showInfoPanel = !detail || detail->getShowInfoPanel();
    values.addressFormat = detail ? detail->getEmailAddressFormat() : 0;
    values.confirmDeletion = !common || common->getConfirmDeletion();
    if (common) {
        values.fontName = common->getFontName();
        values.fontSize = common->getFontSize();
    }
    values.clickableLinks = !detail || detail->getShowClickableLinks();
    return values;
}

// Keeps the selected account if it is still listed and has mail, otherwise takes the first account
// with mail. With accounts holding 0, 3 and 5 mails and the first one selected, keep stays false
// and the second is chosen. If no account has mail, selectServer gets null and only refreshes the
// status line. The selected pointer is merely compared with the listed accounts here, not
// followed.
void PreviewWindowController::onShown()
{
    TFormPreview *form = getPreviewForm();
    BasePropertyServer *selected = selectedServer;
    BasePropertyServer *firstWithMail = nullptr;
    bool keep = false;
    if (Servers *all = servers()) {
        for (int i = 0; i < all->count(); ++i) {
            BasePropertyServer *account = all->get(i);
            if (account == selected && account->getMailCount() > 0)
                keep = true;
            if (!firstWithMail && account->getMailCount() > 0)
                firstWithMail = account;
        }
    }
    if (!keep)
        selectServer(firstWithMail);
    selector->fill();
    updateStatus();
    restoreColumns(form);
    list->fill(true);
    applyTextSettings();
    form->load(viewValues());
    const PreviewViews views = form->views();
    ToolbarCommands::apply(Sections::detail(), views.toolbar, views.toolbarCaptions, views.toolbarLargeIcons);
    // Comes after the list is filled, because the command states depend on how many rows are
    // selected.
    updateToolbar();
}

// Saves the layout while the form still exists: the columns are applied again on each show, the
// list height when createForm builds a form.
void PreviewWindowController::onHiding()
{
    SettingsCommon *common = Sections::common();
    if (common && common->getDeactivateNotifyOnClose())
        common->setMailsRead(true);
    display.clear();
    TFormPreview *form = getPreviewForm();
    if (SettingsDetail *detail = Sections::detail(); detail && form) {
        storeColumns(form);
        detail->setSplitter(form->listHeight());
    }
}

// The flag covers the whole call, so columnsMoved signals sent from inside it are ignored by the
// handler in bindCommands.
void PreviewWindowController::restoreColumns(TFormPreview *form)
{
    restoringColumns = true;
    if (SettingsDetail *detail = Sections::detail())
        detail->restoreColumns(form->views().mailList);
    restoringColumns = false;
}

void PreviewWindowController::storeColumns(TFormPreview *form)
{
    if (SettingsDetail *detail = Sections::detail())
        detail->storeColumns(form->views().mailList);
}

// loadText tells whether a text setting really changed; if not, the shown mail stays as it is. The
// mail is rendered again only if it is focused, still listed and the one on display. It has to be
// reset first, or the display would still count it as loaded.
void PreviewWindowController::applyTextSettings()
{
    TFormPreview *form = getPreviewForm();
    if (!form || !form->loadText(viewValues()))
        return;
    const int row = form->focusedRow();
    Mail *mail = row >= 0 ? list->getMail(row) : nullptr;
    if (mail && list->containsMail(mail) && display.isCurrentMail(mail)) {
        display.resetMail(mail);
        display.showMail(mail);
    }
}

// The last entry of a selector with three or more entries means all accounts. With count 3, index
// 2 selects all; with count 2, index 1 is an ordinary account because count > 2 fails. A negative
// index means no choice: the setting is turned off and the list stays untouched.
void PreviewWindowController::serverActivated(int index, int count)
{
    if (count == index + 1 && count > 2) {
        setAllServers(true);
        updateStatus();
    } else if (index < 0) {
        setAllServers(false);
        return;
    } else {
        // Must come before selectServer, whose status update reads this setting to choose between
        // one account's figures and the totals.
        setAllServers(false);
        selectServer(selector->getSelectedServer());
    }
    // Needed although selectServer can fill the list too: going from all accounts back to the
    // account already selected changes no pointer, so selectServer skips its own refill.
    list->fill(true);
    display.clear();
}

// First step of a delayed chain: focusing a row starts the display delay, displayDue shows the
// mail and starts the read delay, and readDue marks it read. Moving quickly through the list
// therefore need not render each mail on the way. A mail already on display starts nothing.
void PreviewWindowController::rowFocused(int row)
{
    if (GlobalSettings::isTerminating())
        return;
    Mail *mail = list->getMail(row);
    if (!mail || display.isCurrentMail(mail))
        return;
    if (TFormPreview *form = getPreviewForm())
        form->startDisplayDelay(row);
}

void PreviewWindowController::displayDue(int row)
{
    if (GlobalSettings::isTerminating())
        return;
    // The row is looked up again because the list may have changed during the delay; it can now be
    // gone or hold another mail.
    Mail *mail = list->getMail(row);
    if (!mail || !list->containsMail(mail))
        return;
    display.showMail(mail);
    // Only an unread mail needs the second delay.
    if (mail->isRead())
        return;
    if (TFormPreview *form = getPreviewForm())
        form->startReadDelay(row);
}

void PreviewWindowController::readDue(int row)
{
    if (!GlobalSettings::isTerminating())
        list->markCurrentMailRead(row);
}

// Reached through the form's swapOutDue signal; updateToolbar restarts that wait on each call, so
// activity in the window puts it off.
void PreviewWindowController::swapOut()
{
    if (GlobalSettings::isTerminating())
        return;
    if (Servers *all = servers())
        all->swapOut();
}

// The selection has to be collected first, since both the dialog and the direct deletion work on
// what the deleter gathered. Nothing selected ends here without a dialog. Without the common
// settings section the user is asked.
void PreviewWindowController::deleteSelected()
{
    if (deleter->collectSelectedMails() == 0)
        return;
    SettingsCommon *common = Sections::common();
    if (!common || common->getConfirmDeletion())
        deleter->show(getForm());
    else
        deleter->deleteMails();
}

void PreviewWindowController::newMail()
{
    Sections::ui().startProgram(QStringLiteral("xdg-open"), {QStringLiteral("mailto:")},
                                _("Cannot start system mail program!"));
}

// The focused mail decides the account; without one the selected account is used. The cast gives
// null when nothing is selected or the account is no BaseServer, so the link can receive a null
// account.
void PreviewWindowController::startMailProgram()
{
    Mail *mail = list->getFocusedMail();
    BaseServer *account = mail ? BaseServer::fromMail(mail) : dynamic_cast<BaseServer *>(selectedServer);
    links->core.startMailProgram(account, true);
}

// The choice becomes a row of flags whose order matters. All sets the first two, read and unread,
// together; the other choices set one flag each. MailChoice::Read, for example, gives true
// followed by five times false. The fourth flag is false for every choice.
void PreviewWindowController::selectMails(MailChoice choice)
{
    list->selectMails(choice == MailChoice::All || choice == MailChoice::Read,
                      choice == MailChoice::All || choice == MailChoice::Unread, choice == MailChoice::Spam, false,
                      choice == MailChoice::New, choice == MailChoice::Old);
}

// The stored setting is the state that gets flipped, and the form follows it; without a settings
// section nothing changes on either side.
void PreviewWindowController::toggleInfoPanel()
{
    TFormPreview *form = getPreviewForm();
    SettingsDetail *detail = Sections::detail();
    if (!form || !detail)
        return;
    const bool show = !detail->getShowInfoPanel();
    detail->setShowInfoPanel(show);
    form->setInfoPanelShown(show);
}

void PreviewWindowController::toggleToolbarCaptions()
{
    if (TFormPreview *form = getPreviewForm())
        ToolbarCommands::toggleCaptions(Sections::detail(), form->views().toolbar, form->views().toolbarCaptions);
}

void PreviewWindowController::toggleToolbarLargeIcons()
{
    if (TFormPreview *form = getPreviewForm())
        ToolbarCommands::toggleLargeIcons(Sections::detail(), form->views().toolbar, form->views().toolbarLargeIcons);
}

void PreviewWindowController::configureToolbar()
{
    if (TFormPreview *form = getPreviewForm())
        links->toolbar.configureToolbar(form, form->views().toolbar, Sections::detail());
}

// updateToolbar reads the setting back, so the check mark shows what is stored. It also works out
// again whether querying accounts with delete marks is offered, which depends on this setting.
void PreviewWindowController::toggleAutoQuery()
{
    if (SettingsCommon *common = Sections::common())
        common->setAutoQueryOnMessageDelete(!common->getAutoQueryOnMessageDelete());
    updateToolbar();
}

// List and message view both follow the new format. The shown mail is reset before showMail so
// that it is rendered again and not taken as already loaded.
void PreviewWindowController::setAddressFormat(int format)
{
    if (SettingsDetail *detail = Sections::detail())
        detail->setEmailAddressFormat(format);
    list->redraw();
    Mail *mail = list->getFocusedMail();
    if (mail && display.isCurrentMail(mail)) {
        display.resetMail(mail);
        display.showMail(mail);
    }
}

void PreviewWindowController::showPart(int tab) { display.showTab(list->getFocusedMail(), tab); }

void PreviewWindowController::renderFocusedMail()
{
    Mail *mail = list->getFocusedMail();
    display.resetMail(mail);
    display.showMail(mail);
}
