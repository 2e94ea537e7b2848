/*
 * Copies settings into the pages of one form, copies them back on OK and answers the form's
 * buttons. When the form reports that it is shown, its pages are loaded afresh; okExecute later
 * checks the mail program path, has storeSettings write the pages back and hides the window. Block
 * list edits stay in the form until then, with spamListChanged telling whether the stored lists
 * must be rewritten. Work outside the settings, such as file choice, hot keys, tray and
 * notifications, goes through links. Dialogs and elevated runs process events while they wait, so
 * the form and the settings are looked up again afterwards.
 */
#include "Forms/Configuration/ConfigurationWindowController.h"

#include "Accounts/BaseServer.h"
#include "Accounts/Servers.h"
#include "Forms/Links/DesktopDialogs.h"
#include "Forms/Configuration/LanguageList.h"
#include "Forms/Configuration/TFormConfiguration.h"
#include "Forms/Configuration/TFormConfigurationSpamEdit.h"
#include "Forms/MessageBox/MessageController.h"
#include "Forms/ModalDialog.h"
#include "Forms/Sections.h"
#include "Forms/Links/CoreLinks.h"
#include "Forms/Links/MainWindowLinks.h"
#include "Forms/Links/NotifyLinks.h"
#include "Forms/Links/PreviewLinks.h"
#include "Platform/DateTime.h"
#include "Platform/ShellLinks.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/ProgramDates.h"
#include "Settings/GlobalSettings.h"
#include "Settings/LanguageSelection.h"
#include "Settings/SettingsCommon.h"
#include "Settings/SettingsDetail.h"
#include "Settings/SettingsSpamList.h"
#include "Settings/UiHooks.h"

#include <QApplication>
#include <QPointer>

#include <cmath>

using Gettext::_;

namespace {

constexpr int imageBalloon = 27;
constexpr int imageSound = 27;
constexpr int defaultFontSize = 12;

SettingsSpamList *spamList()
{
    GlobalSettings *global = GlobalSettings::instance;
    // The cast is not checked, so the section of this name must be a SettingsSpamList. Callers
    // have to expect null when there are no settings.
    return global ? static_cast<SettingsSpamList *>(global->getSettings()->getSection(Settings::SpamListSection))
                  : nullptr;
}

QString lastCheckText(double lastCheck)
{
    // The whole part of the value is the day and the fraction the time, which is dropped. Anything
    // below 1 means there is no date to show: 0.75 becomes 0 and gives "-".
    if (std::floor(lastCheck) <= 0)
        return QStringLiteral("-");
    return ProgramDates::date(DateTime::toQDateTime(std::floor(lastCheck)));
}

} // namespace

ConfigurationWindowController::ConfigurationWindowController() = default;

TFormConfiguration *ConfigurationWindowController::configurationForm() const
{
    // The plain cast holds because createForm registers a TFormConfiguration; null stays null,
    // which the callers test for.
    return static_cast<TFormConfiguration *>(getForm());
}

void ConfigurationWindowController::createForm()
{
    // An existing form is kept, since a second pass would replace it and its connections.
    if (getForm())
        return;
    auto *form = new TFormConfiguration(getOwner());
    // The form is the context object of these connections, so they end with it and no slot runs
    // for a form already deleted. The lambdas capture the controller, which therefore has to
    // outlive the form.
    QObject::connect(form, &TFormConfiguration::shown, form, [this] { onShown(); });
    QObject::connect(form, &TFormConfiguration::okRequested, form, [this] { okExecute(); });
    QObject::connect(form, &TFormConfiguration::spamNewRequested, form, [this] { newSpamEntry(); });
    QObject::connect(form, &TFormConfiguration::spamEditRequested, form, [this] { editSpamEntry(); });
    QObject::connect(form, &TFormConfiguration::spamDeleteRequested, form, [this] { deleteSpamEntry(); });
    QObject::connect(form, &TFormConfiguration::chooseProgramRequested, form,
                     [this](const QString &current) { chooseProgram(current); });
    QObject::connect(form, &TFormConfiguration::chooseSoundRequested, form,
                     [this](const QString &current) { chooseSound(current); });
    QObject::connect(form, &TFormConfiguration::playSoundRequested, form,
                     [this](const QString &file) { playSound(file); });
    QObject::connect(form, &TFormConfiguration::playSpeakerRequested, form, [this] { links->notify.beep(); });
    QObject::connect(form, &TFormConfiguration::testDialogRequested, form, [this] { testDialog(); });
    QObject::connect(form, &TFormConfiguration::testBalloonRequested, form, [this] { testBalloon(); });
    QObject::connect(form, &TFormConfiguration::flashLedChecked, form, [this] { flashLedWarning(); });
    QObject::connect(form, &TFormConfiguration::translationsLinkActivated, form,
                     [this](const QString &link) { openTranslations(link); });
    setForm(form);
}

// Runs on the form's shown signal rather than at creation, so the pages start from the stored
// values and not from edits left over from before.
void ConfigurationWindowController::onShown()
{
    TFormConfiguration *form = configurationForm();
    if (!form)
        return;
    loadSettings();
    QString host;
    int port = 0;
    // The call fills host and port only for its true result, shown for instance as "proxy : 8080";
    // otherwise the page says that there is none.
    if (SettingsCommon::getSystemProxy(host, port))
        form->setSystemProxy(host + QStringLiteral(" : ") + QString::number(port));
    else
        form->setSystemProxy(_("n/a"));
}

void ConfigurationWindowController::loadSettings()
{
    TFormConfiguration *form = configurationForm();
    SettingsCommon *common = Sections::common();
    SettingsDetail *detail = Sections::detail();
    // All three are needed; if one is missing nothing is loaded, rather than half of the pages.
    if (!form || !common || !detail)
        return;
    form->showFirstPage();

    form->load(MainWindowValues{
        .showOnStartup = common->getShowVelmorantWindowOnStartup(),
        .doubleClick = common->getDoubleClick(),
    });
    // A stored size of 0 stands for no choice and is shown as 12. Confirming the window then
    // stores the 12.
    const int fontSize = common->getFontSize();
    form->load(PreviewValues{
        .fontName = common->getFontName(),
        .fontSize = fontSize == 0 ? defaultFontSize : fontSize,
        .preferHtml = detail->getPreferHtmlContent(),
        .showLinks = detail->getShowClickableLinks(),
        .warnOnLinkClick = detail->getWarnOnLinkClick(),
        .messageLines = common->getMessageLines(),
        .messageKb = common->getMessageKB(),
        .queryAfterDelete = common->getAutoQueryOnMessageDelete(),
        .confirmDeletion = common->getConfirmDeletion(),
        .readNextAfterDelete = detail->getReadNextEmailAfetrDelete(),
    });
    form->load(NotifyValues{
        .showMainWindow = common->getShowVelmorant(),
        .showPreview = common->getShowDetails(),
        .flashLed = common->getFlashLED(),
        .deactivateNotifyOnClose = common->getDeactivateNotifyOnClose(),
        .suppressNotifications = common->getSuppressNotifications(),
        .showDialog = common->getShowDialog(),
        .dialogAlwaysOnTop = common->getAlwaysOnTop(),
        .showBalloonTips = common->getShowBalloonTips(),
        .balloonClick = common->getTrayBalloonClick(),
    });
    form->load(SoundValues{
        .soundFile = common->getSoundName(),
        .playSound = common->getPlaySound(),
        .playSpeaker = common->getPlaySpeaker(),
    });
    form->load(MailProgramValues{
        .programPath = common->getProgramName(),
        .parameters = common->getProgramParameter(),
        .startOnNewMail = common->getRunProgram(),
        .closeOnStart = common->getCloseOnEMailStart(),
        .deactivateNotifyOnStart = common->getDeactivateNotifyOnEMailStart(),
    });
    // One number holds both controls: 7 checks the box and shows 7 days, while 0 clears the box.
    form->load(UpdateValues{
        .autoCheck = common->getUpdateAutoCheck() > 0,
        .days = common->getUpdateAutoCheck(),
        .lastCheck = lastCheckText(common->getLastUpdateCheck()),
    });
    form->load(ProxyValues{
        .type = common->getProxyType(),
        .httpHost = common->getProxyName(),
        .httpPort = common->getProxyPort(),
        .httpUsername = common->getProxyUsername(),
        .httpPassword = common->getProxyPassword(),
        .socksHost = common->getSocksName(),
        .socksPort = common->getSocksPort(),
        .socksUsername = common->getSocksUsername(),
        .socksPassword = common->getSocksPassword(),
        .useForQuerying = common->getProxyUseForQuerying(),
    });
    SpamValues spam{
        .enabled = common->getSpamCheck(),
        .noNotification = common->getSpamNoNotification(),
        .changeSubject = common->getSpamChangeSubject(),
    };
    if (SettingsSpamList *lists = spamList()) {
        const QStringList &zones = lists->getServerList();
        // The three lists run in parallel, index i being one entry in each, and the zones set the
        // count. value(i) yields an empty text where one of the other lists is shorter.
        for (int i = 0; i < zones.size(); ++i)
            spam.entries.append({zones[i], lists->getResultList().value(i), lists->getOptionList().value(i)});
    }
    form->load(spam);
    // The form now matches the stored lists, so an OK without further edits leaves them alone.
    spamListChanged = false;

    TrayValues tray{
        .doubleClick = common->getTrayDoubleClick(),
        .leftClick = common->getTrayLeftClick(),
        .highResolutionIcons = common->getTrayIconHighRes(),
        .showQuerySymbol = common->getTrayIconShowQuerySymbol(),
    };
    tray.doubleClickMissing = links->core.trayMissesDoubleClick();
    form->load(tray);

    loadLanguages();

    HotKeyValues hotKeys;
    // The position in the list is the hot key's index; storeSettings registers the keys by the
    // same position.
    for (int i = 0; i < SettingsCommon::hotKeyCount; ++i)
        hotKeys.keys.append(common->getHotKey(i));
    hotKeys.inactive = links->core.hotKeysInactive();
    form->load(hotKeys);

    loadAutostart();

    form->load(ExtrasValues{
        .startDelay = common->getStartDelay(),
        .translationErrors = common->getTranslationError(),
        .darkMode = common->getDarkMode(),
    });
}

void ConfigurationWindowController::loadLanguages()
{
    TFormConfiguration *form = configurationForm();
    SettingsCommon *common = Sections::common();
    QString current = LanguageSelection::chosenLanguage(common->getLanguage());
    // A code of three or more characters is cut to its first two, and only English survives that:
    // "en_US" selects "en", while "pt_BR" becomes "pt" and is then cleared. With nothing selected,
    // storeLanguage keeps the stored language.
    if (current.size() >= 3) {
        current = current.left(2);
        if (current != QStringLiteral("en"))
            current.clear();
    }
    LanguageValues values{.chosen = current, .translationsAddress = GlobalSettings::translationsAddress};
    for (const QString &code : LanguageList::available())
        values.languages.append({code, LanguageList::name(code)});
    form->load(values);
}

void ConfigurationWindowController::loadAutostart()
{
    TFormConfiguration *form = configurationForm();
    ShellLinks entries;
    entries.init(ShellLinks::programLinkName, links->desktop.executablePath());
    // The argument picks the kind of link: true for all users, false for the current user. The
    // boxes show the links that really exist, not a stored setting.
    const bool allUsers = entries.exists(true);
    const bool currentUser = entries.exists(false);
    const bool portable = Settings::isPortable();
    // Each kind of link locks the box of the other, so a user with a link of their own must first
    // remove it before choosing all users. A portable installation locks both boxes.
    form->load(AutostartValues{
        .allUsers = allUsers,
        .currentUser = currentUser,
        .allUsersEnabled = !portable && !currentUser,
        .currentUserEnabled = !allUsers && !portable,
    });
}

void ConfigurationWindowController::showEMailProgramPage(QWidget *owner)
{
    show(owner);
    // Selecting comes after show, because loading the settings goes back to the first page and
    // would undo the choice.
    if (TFormConfiguration *form = configurationForm())
        form->selectNode(TFormConfiguration::EMailProgramNode);
}

void ConfigurationWindowController::okExecute()
{
    TFormConfiguration *form = configurationForm();
    // While an elevated copy is being waited for, events still run and OK could arrive again;
    // ignoring it keeps storeSettings from being entered twice.
    if (!form || form->isWaiting())
        return;
    MailProgramValues program;
    form->store(program);
    // The path comes from the form, not the settings, and is checked before anything is stored. A
    // refusal thus leaves all settings unchanged and brings the user to the page in question.
    const bool accepted = links->core.checkMailProgramPath(program.programPath, true);
    if (!accepted) {
        showEMailProgramPage(nullptr);
        return;
    }
    storeSettings();
    hide();
}

// Copies the pages back one by one, with the steps that wait or touch other windows towards the
// end. False means that the form or a section was missing, or that the program began to end during
// the autostart step; in the latter case the values copied before that stay stored.
bool ConfigurationWindowController::storeSettings()
{
    TFormConfiguration *form = configurationForm();
    SettingsCommon *common = Sections::common();
    SettingsDetail *detail = Sections::detail();
    if (!form || !common || !detail)
        return false;

    // A radio choice with no button checked stores 0 (set once: an unchanged
    // value leaves the section unmarked).
    const auto radioValue = [](int index) { return std::max(index, 0); };

    MainWindowValues mainWindow;
    form->store(mainWindow);
    common->setShowVelmorantWindowOnStartup(mainWindow.showOnStartup);
    common->setDoubleClick(radioValue(mainWindow.doubleClick));

    MailProgramValues program;
    form->store(program);
    common->setRunProgram(program.startOnNewMail);
    common->setCloseOnEMailStart(program.closeOnStart);
    common->setDeactivateNotifyOnEMailStart(program.deactivateNotifyOnStart);
    common->setProgramName(program.programPath);
    common->setProgramParameter(program.parameters);

    NotifyValues notify;
    form->store(notify);
    common->setDeactivateNotifyOnClose(notify.deactivateNotifyOnClose);
    common->setSuppressNotifications(notify.suppressNotifications);
    common->setShowVelmorant(notify.showMainWindow);
    common->setShowDialog(notify.showDialog);
    common->setAlwaysOnTop(notify.dialogAlwaysOnTop);
    common->setShowDetails(notify.showPreview);
    common->setShowBalloonTips(notify.showBalloonTips);
    // Only the indexes 0 to 3 are kept; -1 for no button, or 4, is stored as 0.
    common->setTrayBalloonClick(notify.balloonClick >= 0 && notify.balloonClick <= 3 ? notify.balloonClick : 0);
    common->setFlashLED(notify.flashLed);

    SoundValues sound;
    form->store(sound);
    common->setPlaySound(sound.playSound);
    common->setPlaySpeaker(sound.playSpeaker);
    common->setSoundName(sound.soundFile);

    TrayValues tray;
    form->store(tray);
    common->setTrayDoubleClick(radioValue(tray.doubleClick));
    common->setTrayLeftClick(radioValue(tray.leftClick));
    common->setTrayIconHighRes(tray.highResolutionIcons);
    common->setTrayIconShowQuerySymbol(tray.showQuerySymbol);

    PreviewValues preview;
    form->store(preview);
    common->setMessageLines(preview.messageLines);
    common->setMessageKB(preview.messageKb);
    common->setFontName(preview.fontName);
    // A size field without a number leaves the stored size as it was.
    common->setFontSize(preview.fontSize.value_or(common->getFontSize()));
    common->setAutoQueryOnMessageDelete(preview.queryAfterDelete);
    common->setConfirmDeletion(preview.confirmDeletion);
    detail->setPreferHtmlContent(preview.preferHtml);
    detail->setReadNextEmailAfetrDelete(preview.readNextAfterDelete);
    detail->setShowClickableLinks(preview.showLinks);
    detail->setWarnOnLinkClick(preview.warnOnLinkClick);

    UpdateValues update;
    form->store(update);
    // The reverse of loading: a cleared box stores 0, so the number of days is not remembered.
    common->setUpdateAutoCheck(update.autoCheck ? update.days : 0);

    ProxyValues proxy;
    form->store(proxy);
    // Here -1 is not turned into 0 as with the other radio choices, because 0 is the choice of no
    // proxy. A stored type that has no button survives an OK unchanged.
    if (proxy.type >= 0)
        common->setProxyType(proxy.type);
    common->setProxyName(proxy.httpHost);
    common->setProxyPort(proxy.httpPort);
    common->setProxyUsername(proxy.httpUsername);
    common->setProxyPassword(proxy.httpPassword);
    common->setProxyUseForQuerying(proxy.useForQuerying);
    common->setSocksName(proxy.socksHost);
    common->setSocksPort(proxy.socksPort);
    common->setSocksUsername(proxy.socksUsername);
    common->setSocksPassword(proxy.socksPassword);

    ExtrasValues extras;
    form->store(extras);
    common->setStartDelay(extras.startDelay);
    // No item (a stored value out of range) asks again, as 0 does.
    common->setTranslationError(std::max(extras.translationErrors, 0));

    storeLanguage();

    SpamValues spam;
    form->store(spam);
    common->setSpamCheck(spam.enabled);
    common->setSpamChangeSubject(spam.changeSubject);
    common->setSpamNoNotification(spam.noNotification);

    SettingsSpamList *lists = spamList();
    // Rewriting only after an add, edit or delete keeps an untouched section unmarked.
    if (spamListChanged && lists) {
        // An export may be reading the lists on its own thread.
        const auto passes = GlobalSettings::instance->holdPasses();
        // The three lists are emptied and refilled together, so that one index keeps meaning one
        // entry in all of them. The hold taken above lasts to the end of this block and covers the
        // moment when they differ in length.
        lists->getServerList().clear();
        lists->getResultList().clear();
        lists->getOptionList().clear();
        for (const SpamEntry &entry : spam.entries) {
            lists->getServerList().append(entry.zone);
            lists->getResultList().append(entry.result);
            lists->getOptionList().append(entry.option);
        }
        // The lists were changed directly through their references, not through a setter, so the
        // section has to be marked by hand.
        lists->setModified(true);
    }
    spamListChanged = false;

    HotKeyValues hotKeys;
    form->store(hotKeys);
    // Each key needs a caption at the same position: the loop runs over the keys and indexes the
    // captions without a check.
    for (int i = 0; i < hotKeys.keys.size(); ++i)
        links->core.registerHotKey(i, int(hotKeys.keys[i]), hotKeys.captions[i]);

    const int mode = extras.darkMode;
    // Only 1 and 2 pass; everything else, including -1 for no item, becomes 0. The value is taken
    // before the wait below, after which the form may be gone.
    const int darkMode = mode == 2 ? 2 : mode == 1 ? 1 : 0;
    storeAutostart();
    // An elevated copy is waited for with the events running: the program may
    // have begun to end meanwhile, and the form may have gone.
    common = Sections::common();
    if (GlobalSettings::isTerminating() || !common)
        return false;
    // A changed theme hides every window first, this one included.
    common->setDarkMode(darkMode);
    // The refreshes come last, when the new values are in place for the tray, the server list and
    // the preview to pick up.
    links->core.updateTrayMenuDefault();
    links->core.refreshTrayIconSet();
    links->mainWindow.refreshServerRow(nullptr);
    links->preview.applyPreviewSettings();
    return true;
}

void ConfigurationWindowController::storeLanguage()
{
    TFormConfiguration *form = configurationForm();
    SettingsCommon *common = Sections::common();
    LanguageValues language;
    form->store(language);
    // No selected row, or the language already stored, ends here and spares the retranslation of
    // all windows.
    if (language.chosen.isEmpty() || language.chosen == common->getLanguage())
        return;
    common->setLanguage(language.chosen);
    // The language has to be switched before the windows are retranslated, or they would fetch
    // their texts in the old one again.
    LanguageSelection::useLanguage(language.chosen);
    BaseController::retranslateAll();
    links->core.retranslateTrayMenu();
}

// Brings the real links in line with the two boxes: a link without its check mark is removed, a
// check mark without its link creates one, and a matching pair does nothing. The all-users link
// goes through an elevated copy of the program, the user's own link is handled here.
void ConfigurationWindowController::storeAutostart()
{
    TFormConfiguration *form = configurationForm();
    AutostartValues autostart;
    form->store(autostart);
    // Both choices are copied out before any wait, so the later steps do not need the form, which
    // may be deleted meanwhile.
    const bool allUsers = autostart.allUsers;
    const bool currentUser = autostart.currentUser;
    const QString program = links->desktop.executablePath();
    ShellLinks entries;
    entries.init(ShellLinks::programLinkName, program);
    const auto runElevated = [&](const QString &linkSwitch, const QString &errorText) {
        // A modal wait: the window can neither be confirmed again nor closed
        // until the copy has ended.
        QPointer<TFormConfiguration> waiting = form;
        waiting->setWaiting(true);
        links->desktop.runElevated(program, {linkSwitch}, errorText);
        // The QPointer has turned null if the form was deleted during the wait; the raw form
        // pointer would not show that.
        if (waiting)
            waiting->setWaiting(false);
    };
    // This case needs the box cleared and the next one needs it checked, so at most one elevated
    // run happens per call.
    if (entries.exists(true) && !allUsers)
        runElevated(GlobalSettings::deleteLinkSwitch, _("Cannot remove autostart"));
    if (!entries.exists(true) && allUsers) {
        if (ShellLinks::isSafeForAllUsers(program))
            runElevated(GlobalSettings::createLinkSwitch, _("Cannot create autostart"));
        else
            MessageController::show(_("Cannot create autostart") + QStringLiteral("\n\n")
                                        + _("Every user would start this program, but it lies where other users than "
                                            "the administrator can change it."),
                                    MessageCodes::Ok | MessageCodes::IconError, 0);
    }
    if (entries.exists(false) && !currentUser)
        entries.remove(false);
    if (!entries.exists(false) && currentUser)
        entries.create(false);
}

// The caller owns the returned dialog; both callers put it into a unique_ptr.
TFormConfigurationSpamEdit *ConfigurationWindowController::createSpamEditForm(const SpamEntry &entry)
{
    auto *dialog = new TFormConfigurationSpamEdit(getForm(), this);
    dialog->load(entry);
    return dialog;
}

bool ConfigurationWindowController::runSpamEditForm(TFormConfigurationSpamEdit *dialog)
{
    // The dialog is registered as the child only while it runs. It is taken back before returning,
    // on cancel too, because the caller deletes the dialog afterwards and the pointer would be
    // left dangling.
    setChildDialog(dialog);
    const bool confirmed = ModalDialog::exec(*dialog) == QDialog::Accepted;
    setChildDialog(nullptr);
    return confirmed;
}

void ConfigurationWindowController::newSpamEntry()
{
    TFormConfiguration *form = configurationForm();
    if (!form)
        return;
    // The position is read before the dialog opens. It may be negative when no row is selected and
    // is handed to insertSpamEntry as it is.
    const int at = form->selectedSpamEntry();
    std::unique_ptr<TFormConfigurationSpamEdit> dialog(
        createSpamEditForm({QString(), QStringLiteral("127.0.0.2"), QStringLiteral("0")}));
    // The modal dialog processes events, during which the form may be released. It is therefore
    // fetched again, and without it the new entry is dropped.
    if (!runSpamEditForm(dialog.get()) || !(form = configurationForm()))
        return;
    spamListChanged = true;
    SpamEntry entry;
    dialog->store(entry);
    form->insertSpamEntry(at, entry);
}

void ConfigurationWindowController::editSpamEntry()
{
    TFormConfiguration *form = configurationForm();
    if (!form)
        return;
    const int index = form->selectedSpamEntry();
    if (index < 0)
        return;
    // The dialog works on a copy of the row, so cancelling leaves the form's list as it was. The
    // index stays in use after the dialog and relies on the rows not having moved meanwhile.
    std::unique_ptr<TFormConfigurationSpamEdit> dialog(createSpamEditForm(form->spamEntry(index)));
    if (!runSpamEditForm(dialog.get()) || !(form = configurationForm()))
        return;
    // Confirming counts as a change even if the values are the same; the entry is not compared
    // with the old one.
    spamListChanged = true;
    SpamEntry entry;
    dialog->store(entry);
    form->replaceSpamEntry(index, entry);
}

void ConfigurationWindowController::deleteSpamEntry()
{
    TFormConfiguration *form = configurationForm();
    if (!form)
        return;
    const int index = form->selectedSpamEntry();
    if (index < 0)
        return;
    // The row goes from the form at once and without a question, but the stored lists keep it
    // until OK.
    form->removeSpamEntry(index);
    spamListChanged = true;
}

void ConfigurationWindowController::chooseSound(const QString &current)
{
    TFormConfiguration *form = configurationForm();
    if (!form)
        return;
    const QString file = links->desktop.chooseFile(form, _("Select Sound File"), _("Sound file (*.wav)"), current);
    // An empty name means that no file was chosen, and the field keeps its text.
    if (!file.isEmpty())
        form->soundFileChosen(file);
}

void ConfigurationWindowController::chooseProgram(const QString &current)
{
    TFormConfiguration *form = configurationForm();
    if (!form)
        return;
    const QString file = links->desktop.chooseFile(form, _("Select E-Mail Program"), QString(), current);
    if (!file.isEmpty())
        form->programChosen(file);
}

void ConfigurationWindowController::playSound(const QString &file)
{
    // The file comes from the form, so a sound can be tried before it is stored; only a failure
    // brings a message.
    if (!links->desktop.playSound(file))
        MessageController::show(_("Can not play sound!"), MessageCodes::Ok | MessageCodes::IconWarning, imageSound);
}

void ConfigurationWindowController::testDialog()
{
    GlobalSettings *global = GlobalSettings::instance;
    Servers *servers = global ? global->getServers() : nullptr;
    // Missing settings, an empty server list and a first entry that is no BaseServer all end as
    // null here, since a dynamic_cast of null gives null, and share one message.
    auto *first = servers ? dynamic_cast<BaseServer *>(servers->get(0)) : nullptr;
    if (!first) {
        MessageController::show(_("You must create at least one server!"), MessageCodes::Ok | MessageCodes::IconWarning,
                                0);
        return;
    }
    links->notify.showNotify(first);
}

void ConfigurationWindowController::testBalloon()
{
    // The balloon is its own proof of success, so a message appears only when it could not be
    // shown.
    if (!links->core.showBalloon(_("Test for new mails!"), _("Mail from: Subject")))
        MessageController::show(_("Cannot show Balloon Tip!"), MessageCodes::Ok | MessageCodes::IconWarning,
                                imageBalloon);
}

void ConfigurationWindowController::flashLedWarning()
{
    MessageController::show(
        _("The LED flashing switches the keyboard's Scroll Lock light directly; the Scroll Lock state itself does "
          "not change. It needs an X11 session: if the light does not flash, you may need to deactivate this option "
          "again."),
        MessageCodes::Ok | MessageCodes::IconWarning, 0);
}

void ConfigurationWindowController::openTranslations(const QString &link)
{
    links->desktop.openUrl(link, _("Cannot open URL!"));
}
