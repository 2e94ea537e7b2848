#pragma once

#include "Forms/Base/BaseController.h"
#include "Forms/Links/Linked.h"
#include "Forms/Links/NotifyLinks.h"
#include "Forms/Desktop/KeyboardLed.h"
#include "Forms/Desktop/MelodyOutput.h"

#include <QList>

#include <memory>

class BasePropertyServer;
class BaseServer;
class CoreLinks;
class Mail;
class PreviewLinks;
class SpeakerMelody;
class TFormNotify;

// The new-mail signals that the chain after a check gives: the notification
// window, the balloon tip, the speaker melody and the Scroll Lock LED. One
// instance lives for the whole run. Main thread only.
class NotifyController : public BaseController, public NotifyLinks
{
public:
    // The windows this one calls.
    struct Links
    {
        CoreLinks &core;
        PreviewLinks &preview;
    };

    // On the desktop's audio output and keyboard LED.
    NotifyController();
    // On the given devices; a null LED switches nothing.
    NotifyController(std::unique_ptr<MelodyOutput> melodyOutput, std::unique_ptr<KeyboardLed> led);
    ~NotifyController() override;

    void link(const Links &given) { links.set(given); }

    // Opens the window (or brings it forward) and adds the account's new mails to it.
    void showNotify(BaseServer *account) override;
    // The balloon tip of the accounts' last check; false for no account or no tray icon.
    bool showBalloon(const QList<BasePropertyServer *> &accounts);
    // Plays the melody once on the melody thread; returns at once.
    void beep() override;
    // True when the LED was switched; false when a key is held down, the LED
    // shows that state already, or there is no LED to reach.
    bool setScrollLockLed(bool on) override;
    // A mail was removed from its account: the account's row shows the count left.
    void removeMail(Mail *mail);
    // An account is being deleted: its row leaves the window.
    void forgetServer(BaseServer *account);

    // NotifyLinks
    bool showNewMailBalloon(const QList<BaseServer *> &accounts) override;
    void removeMailFromNotify(Mail *mail) override { removeMail(mail); }
    void forgetServerInNotify(BaseServer *account) override { forgetServer(account); }

    TFormNotify *getNotifyForm() const;

protected:
    void createForm() override;

private:
    Linked<Links> links;
    std::unique_ptr<SpeakerMelody> melody;
    std::unique_ptr<KeyboardLed> led;
};
