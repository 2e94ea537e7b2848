/*
 * Turns requests to signal new mail into calls on the notification form, the core's balloon, the
 * melody and the LED. The form is built and wired once in createForm(), which forwards its signals
 * to the core, the preview and the toolbar settings. Those handlers use the links, so link() has
 * to come before a balloon or a command of the form is used. Mail and account removals reach the
 * form only if it exists.
 */
#include "Forms/Notify/NotifyController.h"

#include "Mail/Mail.h"
#include "Accounts/BaseServer.h"
#include "Forms/Links/CoreLinks.h"
#include "Forms/Links/PreviewLinks.h"
#include "Forms/Notify/NewMailBalloon.h"
#include "Forms/Notify/TFormNotify.h"
#include "Forms/Sections.h"
#include "Forms/Desktop/AudioSinkOutput.h"
#include "Forms/Desktop/SpeakerMelody.h"
#include "Forms/Desktop/X11KeyboardLed.h"
#include "Forms/Toolbar/ToolbarCommands.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Settings/SettingsDetail.h"
#include "Settings/SettingsNotify.h"

NotifyController::NotifyController()
    : NotifyController(std::make_unique<AudioSinkOutput>(), X11KeyboardLed::forApplication())
{}

NotifyController::NotifyController(std::unique_ptr<MelodyOutput> melodyOutput, std::unique_ptr<KeyboardLed> led)
    : melody(std::make_unique<SpeakerMelody>(std::move(melodyOutput))), led(std::move(led))
{
    setTakeFocus(false);
}

// The melody thread is stopped by the melody's own destructor (a playing
// melody ends first); the form goes with the base.
NotifyController::~NotifyController() = default;

bool NotifyController::showNewMailBalloon(const QList<BaseServer *> &accounts)
{
    // Copied element by element, as a list of BaseServer pointers does not convert to one of base
    // pointers.
    return showBalloon(QList<BasePropertyServer *>(accounts.cbegin(), accounts.cend()));
}

// The cast relies on createForm() giving setForm() nothing but a TFormNotify.
TFormNotify *NotifyController::getNotifyForm() const { return static_cast<TFormNotify *>(getForm()); }

void NotifyController::createForm()
{
    SettingsNotify *settings = Sections::notify();
    if (settings)
        setWindowSettings(settings);
    // An existing form is kept, so its signals are connected once and the always-on-top setting is
    // read only when the form is made.
    if (!getForm()) {
        auto *form = new TFormNotify(nullptr);
        // The account may be null, as the form sends its selection even when there is none.
        QObject::connect(form, &TFormNotify::mailProgramRequested, form,
                         [this](BaseServer *account) { links->core.startMailProgram(account, true); });
        QObject::connect(form, &TFormNotify::previewRequested, form, [this] { links->preview.showPreviewDefault(); });
        QObject::connect(form, &TFormNotify::previewOfAccountRequested, form, [this](BaseServer *account) {
            if (SettingsDetail *detail = Sections::detail())
                detail->setAllServers(false);
            links->preview.showPreviewForServer(account);
        });
        // Emitted from the form's showEvent(), so the stored look is applied before the form
        // measures its tool bar.
        QObject::connect(form, &TFormNotify::aboutToShow, form, [form] {
            const TFormNotify::ToolbarViews views = form->toolbarViews();
            ToolbarCommands::apply(Sections::notify(), views.toolbar, views.captions, views.largeIcons);
        });
        QObject::connect(form, &TFormNotify::toolbarCaptionsToggled, form, [form] {
            const TFormNotify::ToolbarViews views = form->toolbarViews();
            ToolbarCommands::toggleCaptions(Sections::notify(), views.toolbar, views.captions);
        });
        QObject::connect(form, &TFormNotify::toolbarLargeIconsToggled, form, [form] {
            const TFormNotify::ToolbarViews views = form->toolbarViews();
            ToolbarCommands::toggleLargeIcons(Sections::notify(), views.toolbar, views.largeIcons);
        });
        form->setAccounts([] { return GlobalSettings::instance ? GlobalSettings::instance->getServers() : nullptr; });
        const SettingsCommon *common = Sections::common();
        const bool onTop = common && common->getAlwaysOnTop();
        if (onTop)
            form->setStaysOnTop(true);
        // A form kept above the others must not take the focus, so the two settings are opposites.
        setTakeFocus(!onTop);
        setForm(form);
    }
    // The window opens where it was last closed.
    setCenterOnOwner(false);
}

void NotifyController::showNotify(BaseServer *account)
{
    if (!account)
        return;
    show();
    if (TFormNotify *form = getNotifyForm())
        form->addServer(account);
}

bool NotifyController::showBalloon(const QList<BasePropertyServer *> &accounts)
{
    // One null account refuses the whole balloon, because the title and text dereference the
    // entries.
    if (accounts.isEmpty() || accounts.contains(nullptr))
        return false;
    return links->core.showBalloon(NewMailBalloon::title(accounts), NewMailBalloon::text(accounts));
}

void NotifyController::beep() { melody->beep(); }

bool NotifyController::setScrollLockLed(bool on) { return led && led->setScrollLockLed(on); }

void NotifyController::removeMail(Mail *mail)
{
    TFormNotify *form = getNotifyForm();
    if (mail && form)
        form->refreshServer(mail->getServer());
}

void NotifyController::forgetServer(BaseServer *account)
{
    if (TFormNotify *form = getNotifyForm())
        form->removeServer(account);
}
