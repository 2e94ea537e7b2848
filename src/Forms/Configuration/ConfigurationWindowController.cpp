#include "Forms/Configuration/ConfigurationWindowController.h"

#include "Data/Server/BaseServer.h"
#include "Data/Servers.h"
#include "Forms/Configuration/DialogSeams.h"
#include "Forms/Configuration/HotKeyEdit.h"
#include "Forms/Configuration/LanguageList.h"
#include "Forms/Configuration/TFormConfiguration.h"
#include "Forms/Configuration/TFormConfigurationSpamEdit.h"
#include "Forms/MessageBox/MessageController.h"
#include "Forms/Sections.h"
#include "Forms/Links/CoreLinks.h"
#include "Forms/Links/NotifyLinks.h"
#include "Forms/WindowLinks.h"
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

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeWidget>

#include <cmath>

using Gettext::_;

namespace {

constexpr int imageBalloon = 27;
constexpr int imageSound = 27;
constexpr int defaultFontSize = 12;

SettingsSpamList *spamList()
{
    GlobalSettings *global = GlobalSettings::instance;
    return global ? static_cast<SettingsSpamList *>(global->getSettings()->getSection(Settings::SpamListSection))
                  : nullptr;
}

DialogSeams &seams()
{
    return DialogSeams::instance();
}

QString executablePath()
{
    return seams().executablePath ? seams().executablePath() : QCoreApplication::applicationFilePath();
}

// A stored font this system lacks falls back to the system's fixed-width font,
// which suits mail text; the first entry only when even that is not listed.
int fallbackFontIndex(const QComboBox *combo)
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const QString &family : {QFontInfo(fixed).family(), fixed.family()}) {
        const int index = combo->findText(family, Qt::MatchFixedString);
        if (index >= 0)
            return index;
    }
    return 0;
}

// The font families a form can show, each drawn in its own font in the list.
void fillFontList(QComboBox *combo, const QString &selected)
{
    combo->clear();
    QStringList families = QFontDatabase::families(QFontDatabase::Latin);
    families.sort(Qt::CaseInsensitive);
    families.removeDuplicates();
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    int selectedIndex = -1;
    for (const QString &family : families) {
        combo->addItem(family);
        if (model)
            model->item(combo->count() - 1)->setData(QFont(family), Qt::FontRole);
        if (family == selected)
            selectedIndex = combo->count() - 1;
    }
    if (combo->count() > 0)
        combo->setCurrentIndex(selectedIndex >= 0 ? selectedIndex : fallbackFontIndex(combo));
}

QString lastCheckText(double lastCheck)
{
    if (std::floor(lastCheck) <= 0)
        return QStringLiteral("-");
    return ProgramDates::date(DateTime::toQDateTime(std::floor(lastCheck)));
}

QTreeWidgetItem *spamRow(const QString &zone, const QString &result, const QString &option)
{
    return new QTreeWidgetItem(QStringList{zone, result, option});
}

} // namespace

ConfigurationWindowController::ConfigurationWindowController() = default;

void ConfigurationWindowController::installLinks()
{
    DialogSeams::installDefaults();
}

TFormConfiguration *ConfigurationWindowController::configurationForm() const
{
    return static_cast<TFormConfiguration *>(getForm());
}

void ConfigurationWindowController::createForm()
{
    if (getForm())
        return;
    auto *form = new TFormConfiguration(static_cast<QWidget *>(getData()));
    QObject::connect(form, &TFormConfiguration::shown, form, [this] { onShown(); });
    QObject::connect(form, &TFormConfiguration::okRequested, form, [this] { okExecute(); });
    QObject::connect(form, &TFormConfiguration::spamNewRequested, form, [this] { newSpamEntry(); });
    QObject::connect(form, &TFormConfiguration::spamEditRequested, form, [this] { editSpamEntry(); });
    QObject::connect(form, &TFormConfiguration::spamDeleteRequested, form, [this] { deleteSpamEntry(); });
    QObject::connect(form, &TFormConfiguration::chooseProgramRequested, form, [this] { chooseProgram(); });
    QObject::connect(form, &TFormConfiguration::chooseSoundRequested, form, [this] { chooseSound(); });
    QObject::connect(form, &TFormConfiguration::playSoundRequested, form, [this] { playSound(); });
    QObject::connect(form, &TFormConfiguration::playSpeakerRequested, form, [this] { links->notify.beep(); });
    QObject::connect(form, &TFormConfiguration::testDialogRequested, form, [this] { testDialog(); });
    QObject::connect(form, &TFormConfiguration::testBalloonRequested, form, [this] { testBalloon(); });
    QObject::connect(form, &TFormConfiguration::flashLedChecked, form, [this] { flashLedWarning(); });
    QObject::connect(form, &TFormConfiguration::translationsLinkActivated, form,
                     [this](const QString &link) { openTranslations(link); });
    setForm(form);
}

void ConfigurationWindowController::onShown()
{
    TFormConfiguration *form = configurationForm();
    if (!form)
        return;
    loadSettings();
    QString host;
    int port = 0;
    if (SettingsCommon::getSystemProxy(host, port))
        form->LabelSystemProxy->setText(host + QStringLiteral(" : ") + QString::number(port));
    else
        form->LabelSystemProxy->setText(_("n/a"));
}

void ConfigurationWindowController::loadSettings()
{
    TFormConfiguration *form = configurationForm();
    SettingsCommon *common = Sections::common();
    SettingsDetail *detail = Sections::detail();
    if (!form || !common || !detail)
        return;
    form->loading = true;

    fillFontList(form->CBFontName, common->getFontName());
    form->CardPanel->setCurrentIndex(0);
    form->TreeView->expandAll();
    form->selectNode(0);

    form->ShowVelmorantWindowOnStartup->setChecked(common->getShowVelmorantWindowOnStartup());
    form->DeactivateNotifyOnClose->setChecked(common->getDeactivateNotifyOnClose());
    form->CheckBoxSuppressNotifications->setChecked(common->getSuppressNotifications());
    form->DeactivateNotifyOnEMailStart->setChecked(common->getDeactivateNotifyOnEMailStart());
    form->ShowVelmorant->setChecked(common->getShowVelmorant());
    form->ShowDialog->setChecked(common->getShowDialog());
    form->CheckBoxDialogAlwaysOnTop->setChecked(common->getAlwaysOnTop());
    form->showDialogClick();

    form->ShowDetails->setChecked(common->getShowDetails());
    form->ShowBalloonTips->setChecked(common->getShowBalloonTips());
    form->balloonClick.setItemIndex(common->getTrayBalloonClick());
    form->showBalloonTipsClick();

    form->FlashLED->setChecked(common->getFlashLED());
    form->AutostartEMailProgramm->setChecked(common->getRunProgram());
    form->CloseOnEMailStart->setChecked(common->getCloseOnEMailStart());
    form->PlayWav->setChecked(common->getPlaySound());
    form->PlaySpeaker->setChecked(common->getPlaySpeaker());
    form->PfadProgramm->setText(common->getProgramName());
    form->Optionen->setText(common->getProgramParameter());
    form->PfadKlang->setText(common->getSoundName());

    // A value without its button leaves the form's default, the first button.
    const auto loadRadio = [](RadioGroup &group, int value) {
        if (value >= 0 && value < group.buttons.size())
            group.setItemIndex(value);
    };
    loadRadio(form->doubleClick, common->getDoubleClick());
    loadRadio(form->trayDoubleClick, common->getTrayDoubleClick());
    loadRadio(form->trayLeftClick, common->getTrayLeftClick());
    form->LabelTrayDoubleClickMissing->setVisible(links->core.trayMissesDoubleClick());
    form->CheckBoxNotificationIconsHighRes->setChecked(common->getTrayIconHighRes());
    form->CheckBoxTrayIconShowQuerySymbol->setChecked(common->getTrayIconShowQuerySymbol());
    form->NumberBoxLines->setValue(common->getMessageLines());
    form->NumberBoxKb->setValue(common->getMessageKB());

    form->cbFontNameChange(form->CBFontName);
    const int fontSize = common->getFontSize();
    form->CBFontSize->setCurrentText(QString::number(fontSize == 0 ? defaultFontSize : fontSize));
    form->cbFontNameChange(form->CBFontSize);

    form->CheckBoxAutoabfrageNachLoeschen->setChecked(common->getAutoQueryOnMessageDelete());
    form->CheckBoxConfirmDeletion->setChecked(common->getConfirmDeletion());
    form->CheckBoxPreferHtmlContent->setChecked(detail->getPreferHtmlContent());
    form->CheckBoxReadNextMailAfterDelete->setChecked(detail->getReadNextEmailAfetrDelete());
    form->CheckBoxShowLinks->setChecked(detail->getShowClickableLinks());
    form->CheckBoxShowLinksWarning->setChecked(detail->getWarnOnLinkClick());
    form->checkBoxShowLinksClick();

    form->UpdateAutoCheck->setChecked(common->getUpdateAutoCheck() > 0);
    form->updateAutoCheckClick();
    form->NumberBoxUpdateDays->setValue(common->getUpdateAutoCheck());
    form->UpdateLabelLast->setText(lastCheckText(common->getLastUpdateCheck()));

    const QRadioButton *proxies[] = {form->RadioButtonProxyNone, form->RadioButtonProxySystem,
                                     form->RadioButtonProxyHttp, form->RadioButtonProxySocks};
    const int proxyType = common->getProxyType();
    if (proxyType >= 0 && proxyType < 4)
        form->proxyBenutzenClick(const_cast<QRadioButton *>(proxies[proxyType]));
    form->ProxyName->setText(common->getProxyName());
    form->NumberBoxProxyPort->setValue(common->getProxyPort());
    form->ProxyUsername->setText(common->getProxyUsername());
    form->ProxyPassword->setText(common->getProxyPassword());
    form->SocksName->setText(common->getSocksName());
    form->NumberBoxSocksPort->setValue(common->getSocksPort());
    form->SocksUsername->setText(common->getSocksUsername());
    form->SocksPassword->setText(common->getSocksPassword());
    form->ProxyUseForQuerying->setChecked(common->getProxyUseForQuerying());

    form->NumberBoxStartDelay->setValue(common->getStartDelay());
    form->ComboBoxTranslationErrors->setCurrentIndex(common->getTranslationError());

    loadLanguages();

    form->SpamAktiviert->setChecked(common->getSpamCheck());
    form->SpamBetreffErweitern->setChecked(common->getSpamChangeSubject());
    form->SpamKeineBenachrichtigung->setChecked(common->getSpamNoNotification());
    form->spamAktiviertClick();
    form->SpamListView->setUpdatesEnabled(false);
    form->SpamListView->clear();
    if (SettingsSpamList *lists = spamList()) {
        const QStringList &zones = lists->getServerList();
        for (int i = 0; i < zones.size(); ++i)
            form->SpamListView->addTopLevelItem(
                spamRow(zones[i], lists->getResultList().value(i), lists->getOptionList().value(i)));
    }
    if (form->SpamListView->topLevelItemCount() > 0)
        form->SpamListView->setCurrentItem(form->SpamListView->topLevelItem(0));
    form->SpamListView->setUpdatesEnabled(true);
    form->spamListViewClick();
    spamListChanged = false;

    for (int i = 0; i < form->hotKeys.size(); ++i)
        form->hotKeys[i]->setHotKey(common->getHotKey(i));
    form->LabelHotKeysInactive->setVisible(links->core.hotKeysInactive());

    loadAutostart();

    form->darkMode.setItemIndex(common->getDarkMode());
    form->loading = false;
}

void ConfigurationWindowController::loadLanguages()
{
    TFormConfiguration *form = configurationForm();
    SettingsCommon *common = Sections::common();
    QString current = LanguageSelection::chosenLanguage(common->getLanguage());
    if (current.size() >= 3) {
        current = current.left(2);
        if (current != QStringLiteral("en"))
            current.clear();
    }
    form->ListViewLanguages->setUpdatesEnabled(false);
    form->ListViewLanguages->clear();
    for (const QString &code : LanguageList::available()) {
        auto *row = new QTreeWidgetItem(QStringList{code, LanguageList::name(code)});
        form->ListViewLanguages->addTopLevelItem(row);
        if (code == current)
            form->ListViewLanguages->setCurrentItem(row);
    }
    form->ListViewLanguages->setUpdatesEnabled(true);
    const QString address = GlobalSettings::translationsAddress.toHtmlEscaped();
    form->LinkLabelTranslations->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(address));
}

void ConfigurationWindowController::loadAutostart()
{
    TFormConfiguration *form = configurationForm();
    ShellLinks links;
    links.init(ShellLinks::programLinkName, executablePath());
    const bool allUsers = links.exists(true);
    const bool currentUser = links.exists(false);
    const bool portable = Settings::isPortable();
    form->CheckBoxAutostartAllUsers->setEnabled(!portable && !currentUser);
    form->CheckBoxAutostartAllUsers->setChecked(allUsers);
    form->CheckBoxAutostartCurrentUser->setEnabled(!allUsers && !portable);
    form->CheckBoxAutostartCurrentUser->setChecked(currentUser);
}

void ConfigurationWindowController::showEMailProgramPage(void *value)
{
    show(value);
    if (TFormConfiguration *form = configurationForm())
        form->selectNode(TFormConfiguration::EMailProgramNode);
}

void ConfigurationWindowController::okExecute()
{
    TFormConfiguration *form = configurationForm();
    if (!form || form->isWaiting())
        return;
    const bool accepted = links->core.checkMailProgramPath(form->PfadProgramm->text(), true);
    if (!accepted) {
        showEMailProgramPage(nullptr);
        return;
    }
    storeSettings();
    hide();
}

bool ConfigurationWindowController::storeSettings()
{
    TFormConfiguration *form = configurationForm();
    SettingsCommon *common = Sections::common();
    SettingsDetail *detail = Sections::detail();
    if (!form || !common || !detail)
        return false;

    common->setShowVelmorantWindowOnStartup(form->ShowVelmorantWindowOnStartup->isChecked());
    common->setRunProgram(form->AutostartEMailProgramm->isChecked());
    common->setCloseOnEMailStart(form->CloseOnEMailStart->isChecked());
    common->setDeactivateNotifyOnClose(form->DeactivateNotifyOnClose->isChecked());
    common->setDeactivateNotifyOnEMailStart(form->DeactivateNotifyOnEMailStart->isChecked());
    common->setSuppressNotifications(form->CheckBoxSuppressNotifications->isChecked());
    common->setPlaySound(form->PlayWav->isChecked());
    common->setPlaySpeaker(form->PlaySpeaker->isChecked());
    common->setShowVelmorant(form->ShowVelmorant->isChecked());
    common->setShowDialog(form->ShowDialog->isChecked());
    common->setAlwaysOnTop(form->CheckBoxDialogAlwaysOnTop->isChecked());
    common->setShowDetails(form->ShowDetails->isChecked());
    common->setShowBalloonTips(form->ShowBalloonTips->isChecked());

    const int balloon = form->balloonClick.itemIndex();
    common->setTrayBalloonClick(balloon >= 0 && balloon <= 3 ? balloon : 0);
    common->setFlashLED(form->FlashLED->isChecked());

    common->setProgramName(form->PfadProgramm->text());
    common->setProgramParameter(form->Optionen->text());
    common->setSoundName(form->PfadKlang->text());

    // The checked button's value, 0 with none (set once: an unchanged value
    // leaves the section unmarked).
    const auto radioValue = [](const RadioGroup &group) { return std::max(group.itemIndex(), 0); };
    common->setDoubleClick(radioValue(form->doubleClick));
    common->setTrayDoubleClick(radioValue(form->trayDoubleClick));
    common->setTrayLeftClick(radioValue(form->trayLeftClick));

    common->setTrayIconHighRes(form->CheckBoxNotificationIconsHighRes->isChecked());
    common->setTrayIconShowQuerySymbol(form->CheckBoxTrayIconShowQuerySymbol->isChecked());
    common->setMessageLines(form->NumberBoxLines->value());
    common->setMessageKB(form->NumberBoxKb->value());

    common->setFontName(form->CBFontName->currentText());
    bool sizeOk = false;
    const int fontSize = form->CBFontSize->currentText().trimmed().toInt(&sizeOk);
    common->setFontSize(sizeOk ? fontSize : common->getFontSize());

    common->setAutoQueryOnMessageDelete(form->CheckBoxAutoabfrageNachLoeschen->isChecked());
    common->setConfirmDeletion(form->CheckBoxConfirmDeletion->isChecked());
    detail->setPreferHtmlContent(form->CheckBoxPreferHtmlContent->isChecked());
    detail->setReadNextEmailAfetrDelete(form->CheckBoxReadNextMailAfterDelete->isChecked());
    detail->setShowClickableLinks(form->CheckBoxShowLinks->isChecked());
    detail->setWarnOnLinkClick(form->CheckBoxShowLinksWarning->isChecked());

    common->setUpdateAutoCheck(form->UpdateAutoCheck->isChecked() ? form->NumberBoxUpdateDays->value() : 0);

    const QRadioButton *proxies[] = {form->RadioButtonProxyNone, form->RadioButtonProxySystem,
                                     form->RadioButtonProxyHttp, form->RadioButtonProxySocks};
    for (int type = 0; type < 4; ++type)
        if (proxies[type]->isChecked())
            common->setProxyType(type);
    common->setProxyName(form->ProxyName->text());
    common->setProxyPort(form->NumberBoxProxyPort->value());
    common->setProxyUsername(form->ProxyUsername->text());
    common->setProxyPassword(form->ProxyPassword->text());
    common->setProxyUseForQuerying(form->ProxyUseForQuerying->isChecked());
    common->setSocksName(form->SocksName->text());
    common->setSocksPort(form->NumberBoxSocksPort->value());
    common->setSocksUsername(form->SocksUsername->text());
    common->setSocksPassword(form->SocksPassword->text());

    common->setStartDelay(form->NumberBoxStartDelay->value());
    // No item (a stored value out of range) asks again, as 0 does.
    common->setTranslationError(std::max(form->ComboBoxTranslationErrors->currentIndex(), 0));

    storeLanguage();

    common->setSpamCheck(form->SpamAktiviert->isChecked());
    common->setSpamChangeSubject(form->SpamBetreffErweitern->isChecked());
    common->setSpamNoNotification(form->SpamKeineBenachrichtigung->isChecked());

    SettingsSpamList *lists = spamList();
    if (spamListChanged && lists) {
        // An export may be reading the lists on its own thread.
        const auto passes = GlobalSettings::instance->holdPasses();
        lists->getServerList().clear();
        lists->getResultList().clear();
        lists->getOptionList().clear();
        for (int i = 0; i < form->SpamListView->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = form->SpamListView->topLevelItem(i);
            lists->getServerList().append(row->text(0));
            lists->getResultList().append(row->text(1));
            lists->getOptionList().append(row->text(2));
        }
        lists->setModified(true);
    }
    spamListChanged = false;

    for (int i = 0; i < form->hotKeys.size(); ++i)
        links->core.registerHotKey(i, int(form->hotKeys[i]->hotKey()), form->hotKeyLabels[i]->text());

    const int mode = form->darkMode.itemIndex();
    const int darkMode = mode == 2 ? 2 : mode == 1 ? 1 : 0;
    storeAutostart();
    // An elevated copy is waited for with the events running: the program may
    // have begun to end meanwhile, and the form may have gone.
    common = Sections::common();
    if (GlobalSettings::isTerminating() || !common)
        return false;
    // A changed theme hides every window first, this one included.
    common->setDarkMode(darkMode);
    links->core.updateTrayMenuDefault();
    links->core.refreshTrayIconSet();
    WindowLinks::call(WindowLinks::refreshServerRow, nullptr);
    WindowLinks::call(WindowLinks::applyPreviewSettings);
    return true;
}

void ConfigurationWindowController::storeLanguage()
{
    TFormConfiguration *form = configurationForm();
    SettingsCommon *common = Sections::common();
    const QTreeWidgetItem *row = form->ListViewLanguages->currentItem();
    if (!row || !row->isSelected() || row->text(0) == common->getLanguage())
        return;
    common->setLanguage(row->text(0));
    LanguageSelection::useLanguage(row->text(0));
    BaseController::retranslateAll();
    links->core.retranslateTrayMenu();
}

void ConfigurationWindowController::storeAutostart()
{
    TFormConfiguration *form = configurationForm();
    const bool allUsers = form->CheckBoxAutostartAllUsers->isChecked();
    const bool currentUser = form->CheckBoxAutostartCurrentUser->isChecked();
    const QString program = executablePath();
    ShellLinks links;
    links.init(ShellLinks::programLinkName, program);
    const auto runElevated = [&](const QString &linkSwitch, const QString &errorText) {
        if (!seams().runElevated)
            return;
        // A modal wait: the window can neither be confirmed again nor closed
        // until the copy has ended.
        QPointer<TFormConfiguration> waiting = form;
        waiting->setWaiting(true);
        seams().runElevated(program, {linkSwitch}, errorText);
        if (waiting)
            waiting->setWaiting(false);
    };
    if (links.exists(true) && !allUsers)
        runElevated(GlobalSettings::deleteLinkSwitch, _("Cannot remove autostart"));
    if (!links.exists(true) && allUsers) {
        if (ShellLinks::isSafeForAllUsers(program))
            runElevated(GlobalSettings::createLinkSwitch, _("Cannot create autostart"));
        else
            MessageController::show(_("Cannot create autostart") + QStringLiteral("\n\n") +
                                        _("Every user would start this program, but it lies where other users than "
                                          "the administrator can change it."),
                                    MessageCodes::Ok | MessageCodes::IconError, 0);
    }
    if (links.exists(false) && !currentUser)
        links.remove(false);
    if (!links.exists(false) && currentUser)
        links.create(false);
}

TFormConfigurationSpamEdit *ConfigurationWindowController::createSpamEditForm(const QString &domain,
                                                                              const QString &result)
{
    auto *dialog = new TFormConfigurationSpamEdit(getForm(), this);
    dialog->EditDomain->setText(domain);
    dialog->EditResult->setText(result);
    return dialog;
}

bool ConfigurationWindowController::runSpamEditForm(TFormConfigurationSpamEdit *dialog)
{
    setChildDialog(dialog);
    const bool confirmed = dialog->exec() == QDialog::Accepted;
    setChildDialog(nullptr);
    return confirmed;
}

void ConfigurationWindowController::newSpamEntry()
{
    TFormConfiguration *form = configurationForm();
    if (!form)
        return;
    QTreeWidget *list = form->SpamListView;
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    const int at = selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
    std::unique_ptr<TFormConfigurationSpamEdit> dialog(createSpamEditForm(QString(), QStringLiteral("127.0.0.2")));
    dialog->ComboBoxOption->setCurrentIndex(0);
    if (!runSpamEditForm(dialog.get()) || !configurationForm())
        return;
    spamListChanged = true;
    list->setUpdatesEnabled(false);
    QTreeWidgetItem *row = spamRow(dialog->EditDomain->text(), dialog->EditResult->text(),
                                   QString::number(dialog->ComboBoxOption->currentIndex()));
    if (at >= 0)
        list->insertTopLevelItem(at, row);
    else
        list->addTopLevelItem(row);
    list->setUpdatesEnabled(true);
    list->setCurrentItem(row);
    form->spamListViewClick();
}

void ConfigurationWindowController::editSpamEntry()
{
    TFormConfiguration *form = configurationForm();
    if (!form)
        return;
    const QList<QTreeWidgetItem *> selected = form->SpamListView->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *row = selected.first();
    std::unique_ptr<TFormConfigurationSpamEdit> dialog(createSpamEditForm(row->text(0), row->text(1)));
    bool numeric = false;
    const int option = row->text(2).toInt(&numeric);
    // An option that is no number preselects the default.
    dialog->ComboBoxOption->setCurrentIndex(numeric && option >= 0 && option < dialog->ComboBoxOption->count() ? option
                                                                                                            : 0);
    if (!runSpamEditForm(dialog.get()) || !configurationForm())
        return;
    spamListChanged = true;
    row->setText(0, dialog->EditDomain->text());
    row->setText(1, dialog->EditResult->text());
    row->setText(2, QString::number(dialog->ComboBoxOption->currentIndex()));
}

void ConfigurationWindowController::deleteSpamEntry()
{
    TFormConfiguration *form = configurationForm();
    if (!form)
        return;
    QTreeWidget *list = form->SpamListView;
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    int index = list->indexOfTopLevelItem(selected.first());
    delete list->takeTopLevelItem(index);
    spamListChanged = true;
    if (index >= list->topLevelItemCount())
        index = 0;
    list->clearSelection();
    if (index < list->topLevelItemCount())
        list->setCurrentItem(list->topLevelItem(index));
    form->spamListViewClick();
}

void ConfigurationWindowController::chooseSound()
{
    TFormConfiguration *form = configurationForm();
    if (!form || !seams().chooseFile)
        return;
    const QString file = seams().chooseFile(form, _("Select Sound File"), _("Sound file (*.wav)"), form->PfadKlang->text());
    if (file.isEmpty())
        return;
    form->PfadKlang->setText(file);
    form->PlayWav->setChecked(true);
}

void ConfigurationWindowController::chooseProgram()
{
    TFormConfiguration *form = configurationForm();
    if (!form || !seams().chooseFile)
        return;
    const QString file = seams().chooseFile(form, _("Select E-Mail Program"), QString(), form->PfadProgramm->text());
    if (file.isEmpty() || file == form->PfadProgramm->text())
        return;
    form->PfadProgramm->setText(file);
    form->Optionen->clear();
}

void ConfigurationWindowController::playSound()
{
    TFormConfiguration *form = configurationForm();
    if (!form)
        return;
    if (!seams().playSound || !seams().playSound(form->PfadKlang->text()))
        MessageController::show(_("Can not play sound!"), MessageCodes::Ok | MessageCodes::IconWarning, imageSound);
}

void ConfigurationWindowController::testDialog()
{
    GlobalSettings *global = GlobalSettings::instance;
    Servers *servers = global ? global->getServers() : nullptr;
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
    if (seams().openUrl)
        seams().openUrl(link, _("Cannot open URL!"));
}
