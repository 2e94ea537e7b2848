// The settings window's pages as values, and the enabling rules of their
// controls.
#include "Forms/Configuration/HotKeyEdit.h"
#include "Forms/Configuration/TFormConfiguration.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTreeWidget>

#include <QScopedValueRollback>

namespace {

// A stored font this system lacks falls back to the system's fixed-width font,
// which suits mail text; the first entry only when even that is not listed.
int fallbackFontIndex(const QComboBox *combo)
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The resolved family is tried before the requested one, since the system may name its fixed
    // font by an alias that the list does not hold. MatchFixedString ignores case.
    for (const QString &family : {QFontInfo(fixed).family(), fixed.family()}) {
        const int index = combo->findText(family, Qt::MatchFixedString);
        if (index >= 0)
            return index;
    }
    return 0;
}

// A value without its button leaves the checked one as it is.
void loadRadio(RadioGroup &group, int value)
{
    // Group indexes run from 0 to size - 1: with three buttons, 2 is selected, while 3 and -1
    // change nothing.
    if (value >= 0 && value < group.buttons.size())
        group.setItemIndex(value);
}

// Columns 0, 1 and 2 hold zone, result and option. spamEntryOf and replaceSpamEntry rely on the
// same order. The row has no owner until it is added to the tree.
QTreeWidgetItem *spamRow(const SpamEntry &entry)
{
    return new QTreeWidgetItem(QStringList{entry.zone, entry.result, entry.option});
}

// The row must not be null; callers either test it or take it from an index below the row count.
SpamEntry spamEntryOf(const QTreeWidgetItem *row) { return {row->text(0), row->text(1), row->text(2)}; }

} // namespace

// The font families a form can show, each drawn in its own font in the list.
void TFormConfiguration::fillFontList(const QString &selected)
{
    fontName->clear();
    QStringList families = QFontDatabase::families(QFontDatabase::Latin);
    families.sort(Qt::CaseInsensitive);
    // Removes repeated names before any index is taken, so selectedIndex matches the position in
    // the finished list.
    families.removeDuplicates();
    // A combo box uses a standard item model unless given another one. With a different model the
    // cast yields null and the names are listed without their own fonts.
    auto *model = qobject_cast<QStandardItemModel *>(fontName->model());
    int selectedIndex = -1;
    for (const QString &family : families) {
        fontName->addItem(family);
        if (model)
            model->item(fontName->count() - 1)->setData(QFont(family), Qt::FontRole);
        // This comparison is exact, unlike the search in fallbackFontIndex, which ignores case.
        if (family == selected)
            selectedIndex = fontName->count() - 1;
    }
    if (fontName->count() > 0)
        fontName->setCurrentIndex(selectedIndex >= 0 ? selectedIndex : fallbackFontIndex(fontName));
}

void TFormConfiguration::load(const MainWindowValues &values)
{
    showOnStartup->setChecked(values.showOnStartup);
    loadRadio(doubleClick, values.doubleClick);
}

// Writes just the fields that have a control on the page. The store methods take an existing
// values object, so whatever else it holds stays as the caller passed it.
void TFormConfiguration::store(MainWindowValues &values) const
{
    values.showOnStartup = showOnStartup->isChecked();
    values.doubleClick = doubleClick.itemIndex();
}

void TFormConfiguration::load(const PreviewValues &values)
{
    fillFontList(values.fontName);
    // The preview is updated once for the family and once for the size, because each call changes
    // one property of the label's current font and keeps the other.
    showFontPreview(fontName);
    if (values.fontSize)
        fontSize->setCurrentText(QString::number(*values.fontSize));
    showFontPreview(fontSize);
    preferHtml->setChecked(values.preferHtml);
    readNextAfterDelete->setChecked(values.readNextAfterDelete);
    showLinks->setChecked(values.showLinks);
    warnOnLinkClick->setChecked(values.warnOnLinkClick);
    // Called explicitly, since setChecked emits no toggled signal when the state stays the same,
    // and the dependent box would then keep its old enabling.
    followShowLinks();
    messageLines->setValue(values.messageLines);
    messageKb->setValue(values.messageKb);
    queryAfterDelete->setChecked(values.queryAfterDelete);
    confirmDeletion->setChecked(values.confirmDeletion);
}

void TFormConfiguration::store(PreviewValues &values) const
{
    values.fontName = fontName->currentText();
    bool sizeOk = false;
    const int size = fontSize->currentText().trimmed().toInt(&sizeOk);
    // Text that is not a whole number is stored as no size: " 12 " gives 12, "abc" gives nullopt.
    // load in turn leaves the size box alone when there is no size.
    values.fontSize = sizeOk ? std::optional<int>(size) : std::nullopt;
    values.preferHtml = preferHtml->isChecked();
    values.showLinks = showLinks->isChecked();
    values.warnOnLinkClick = warnOnLinkClick->isChecked();
    values.messageLines = messageLines->value();
    values.messageKb = messageKb->value();
    values.queryAfterDelete = queryAfterDelete->isChecked();
    values.confirmDeletion = confirmDeletion->isChecked();
    values.readNextAfterDelete = readNextAfterDelete->isChecked();
}

void TFormConfiguration::load(const NotifyValues &values)
{
    // The flag is true while the boxes are set, so code run by their signals can see that a load
    // is under way. The rollback restores the former value on return.
    const QScopedValueRollback<bool> quiet(loading, true);
    deactivateNotifyOnClose->setChecked(values.deactivateNotifyOnClose);
    suppressNotifications->setChecked(values.suppressNotifications);
    showMainWindow->setChecked(values.showMainWindow);
    showDialog->setChecked(values.showDialog);
    dialogAlwaysOnTop->setChecked(values.dialogAlwaysOnTop);
    followShowDialog();
    showPreview->setChecked(values.showPreview);
    showBalloonTips->setChecked(values.showBalloonTips);
    balloonClick.setItemIndex(values.balloonClick);
    followBalloonTips();
    flashLed->setChecked(values.flashLed);
}

void TFormConfiguration::store(NotifyValues &values) const
{
    values.showMainWindow = showMainWindow->isChecked();
    values.showPreview = showPreview->isChecked();
    values.flashLed = flashLed->isChecked();
    values.deactivateNotifyOnClose = deactivateNotifyOnClose->isChecked();
    values.suppressNotifications = suppressNotifications->isChecked();
    values.showDialog = showDialog->isChecked();
    values.dialogAlwaysOnTop = dialogAlwaysOnTop->isChecked();
    values.showBalloonTips = showBalloonTips->isChecked();
    values.balloonClick = balloonClick.itemIndex();
}

void TFormConfiguration::load(const SoundValues &values)
{
    playSound->setChecked(values.playSound);
    playSpeaker->setChecked(values.playSpeaker);
    soundFile->setText(values.soundFile);
}

void TFormConfiguration::store(SoundValues &values) const
{
    values.soundFile = soundFile->text();
    values.playSound = playSound->isChecked();
    values.playSpeaker = playSpeaker->isChecked();
}

// Choosing a file also switches the sound on, so the choice takes effect without a second click.
void TFormConfiguration::soundFileChosen(const QString &file)
{
    soundFile->setText(file);
    playSound->setChecked(true);
}

void TFormConfiguration::load(const MailProgramValues &values)
{
    deactivateNotifyOnProgramStart->setChecked(values.deactivateNotifyOnStart);
    startProgramOnNewMail->setChecked(values.startOnNewMail);
    closeOnProgramStart->setChecked(values.closeOnStart);
    programPath->setText(values.programPath);
    programParameters->setText(values.parameters);
}

void TFormConfiguration::store(MailProgramValues &values) const
{
    values.programPath = programPath->text();
    values.parameters = programParameters->text();
    values.startOnNewMail = startProgramOnNewMail->isChecked();
    values.closeOnStart = closeOnProgramStart->isChecked();
    values.deactivateNotifyOnStart = deactivateNotifyOnProgramStart->isChecked();
}

void TFormConfiguration::programChosen(const QString &file)
{
    // Choosing the same program again keeps its parameters. A different path clears them, as they
    // were written for the former program.
    if (file == programPath->text())
        return;
    programPath->setText(file);
    programParameters->clear();
}

void TFormConfiguration::load(const UpdateValues &values)
{
    updateAutoCheck->setChecked(values.autoCheck);
    followUpdateCheck();
    updateDays->setValue(values.days);
    lastUpdateCheck->setText(values.lastCheck);
}

// The time of the last check is shown by load but not written back, because the user cannot change
// it here.
void TFormConfiguration::store(UpdateValues &values) const
{
    values.autoCheck = updateAutoCheck->isChecked();
    values.days = updateDays->value();
}

void TFormConfiguration::load(const ProxyValues &values)
{
    // A type outside 0 to TypeCount - 1 leaves the buttons and the enabling as they are. A valid
    // one goes through chooseProxy, so loading and clicking follow the same rules.
    if (values.type >= 0 && values.type < ProxyValues::TypeCount)
        chooseProxy(proxyTypes[values.type]);
    httpHost->setText(values.httpHost);
    httpPort->setValue(values.httpPort);
    httpUsername->setText(values.httpUsername);
    httpPassword->setText(values.httpPassword);
    socksHost->setText(values.socksHost);
    socksPort->setValue(values.socksPort);
    socksUsername->setText(values.socksUsername);
    socksPassword->setText(values.socksPassword);
    proxyForQuerying->setChecked(values.useForQuerying);
}

void TFormConfiguration::store(ProxyValues &values) const
{
    // The type stays -1 when no button is checked, a value that load ignores. The array index is
    // the stored number, so the order of proxyTypes must match the constants in ProxyValues.
    values.type = -1;
    for (int type = 0; type < ProxyValues::TypeCount; ++type)
        if (proxyTypes[type]->isChecked())
            values.type = type;
    values.httpHost = httpHost->text();
    values.httpPort = httpPort->value();
    values.httpUsername = httpUsername->text();
    values.httpPassword = httpPassword->text();
    values.socksHost = socksHost->text();
    values.socksPort = socksPort->value();
    values.socksUsername = socksUsername->text();
    values.socksPassword = socksPassword->text();
    values.useForQuerying = proxyForQuerying->isChecked();
}

void TFormConfiguration::setSystemProxy(const QString &text) { systemProxy->setText(text); }

void TFormConfiguration::load(const SpamValues &values)
{
    spamEnabled->setChecked(values.enabled);
    spamChangeSubject->setChecked(values.changeSubject);
    spamNoNotification->setChecked(values.noNotification);
    followSpamEnabled();
    // Painting is held back while the list is rebuilt, so that the rows do not appear one by one.
    spamList->setUpdatesEnabled(false);
    spamList->clear();
    for (const SpamEntry &entry : values.entries)
        spamList->addTopLevelItem(spamRow(entry));
    // The first row starts out selected, so the user can act on it at once; an empty list has no
    // selection.
    if (spamList->topLevelItemCount() > 0)
        spamList->setCurrentItem(spamList->topLevelItem(0));
    spamList->setUpdatesEnabled(true);
    followSpamSelection();
}

void TFormConfiguration::store(SpamValues &values) const
{
    values.enabled = spamEnabled->isChecked();
    values.noNotification = spamNoNotification->isChecked();
    values.changeSubject = spamChangeSubject->isChecked();
    // Cleared first, because the rows are appended; otherwise the old entries would be stored
    // again in front. The entries keep the order of the list.
    values.entries.clear();
    for (int i = 0; i < spamList->topLevelItemCount(); ++i)
        values.entries.append(spamEntryOf(spamList->topLevelItem(i)));
}

// Returns -1 without a selection. The other entry methods accept that value: spamEntry returns an
// empty entry, insertSpamEntry appends, and replaceSpamEntry and removeSpamEntry do nothing.
int TFormConfiguration::selectedSpamEntry() const
{
    const QList<QTreeWidgetItem *> selected = spamList->selectedItems();
    return selected.isEmpty() ? -1 : spamList->indexOfTopLevelItem(selected.first());
}

SpamEntry TFormConfiguration::spamEntry(int index) const
{
    // topLevelItem returns null for an index outside the list, so a bad index gives an empty
    // entry.
    const QTreeWidgetItem *row = spamList->topLevelItem(index);
    return row ? spamEntryOf(row) : SpamEntry{};
}

// A negative position appends, any other puts the row in front of the one now there: with rows A
// and B, 1 gives A, new, B. The position may be at most the row count, as Qt ignores an insert
// beyond the end. The tree takes ownership of the row, which becomes the current one.
void TFormConfiguration::insertSpamEntry(int at, const SpamEntry &entry)
{
    spamList->setUpdatesEnabled(false);
    QTreeWidgetItem *row = spamRow(entry);
    if (at >= 0)
        spamList->insertTopLevelItem(at, row);
    else
        spamList->addTopLevelItem(row);
    spamList->setUpdatesEnabled(true);
    spamList->setCurrentItem(row);
    followSpamSelection();
}

void TFormConfiguration::replaceSpamEntry(int index, const SpamEntry &entry)
{
    QTreeWidgetItem *row = spamList->topLevelItem(index);
    if (!row)
        return;
    // The row is changed in place, so its position and the selection stay as they are.
    row->setText(0, entry.zone);
    row->setText(1, entry.result);
    row->setText(2, entry.option);
}

void TFormConfiguration::removeSpamEntry(int index)
{
    if (index < 0 || index >= spamList->topLevelItemCount())
        return;
    // takeTopLevelItem hands the ownership back, so the row has to be deleted here.
    delete spamList->takeTopLevelItem(index);
    // The row that moved up is selected next; after removing the last one it is the first. Of
    // three rows, removing index 1 selects the new index 1, while removing index 2 leaves two rows
    // and selects index 0. Removing the only row leaves nothing to select.
    if (index >= spamList->topLevelItemCount())
        index = 0;
    spamList->clearSelection();
    if (index < spamList->topLevelItemCount())
        spamList->setCurrentItem(spamList->topLevelItem(index));
    followSpamSelection();
}

void TFormConfiguration::load(const TrayValues &values)
{
    loadRadio(trayDoubleClick, values.doubleClick);
    loadRadio(trayLeftClick, values.leftClick);
    trayDoubleClickMissing->setVisible(values.doubleClickMissing);
    highResolutionIcons->setChecked(values.highResolutionIcons);
    showQuerySymbol->setChecked(values.showQuerySymbol);
}

void TFormConfiguration::store(TrayValues &values) const
{
    values.doubleClick = trayDoubleClick.itemIndex();
    values.leftClick = trayLeftClick.itemIndex();
    values.highResolutionIcons = highResolutionIcons->isChecked();
    values.showQuerySymbol = showQuerySymbol->isChecked();
}

void TFormConfiguration::load(const LanguageValues &values)
{
    languageList->setUpdatesEnabled(false);
    languageList->clear();
    for (const LanguageRow &language : values.languages) {
        auto *row = new QTreeWidgetItem(QStringList{language.code, language.name});
        languageList->addTopLevelItem(row);
        // When no code matches, no row becomes current, and storing without a choice gives an
        // empty code.
        if (language.code == values.chosen)
            languageList->setCurrentItem(row);
    }
    languageList->setUpdatesEnabled(true);
    // Escaped because the address is placed into HTML twice, as link target and as text; a quote
    // or an ampersand would otherwise break the markup.
    const QString address = values.translationsAddress.toHtmlEscaped();
    translationsLink->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(address));
}

void TFormConfiguration::store(LanguageValues &values) const
{
    const QTreeWidgetItem *row = languageList->currentItem();
    // A tree can have a current row that is not selected, for example after it merely received the
    // focus. Such a row does not count as a choice.
    values.chosen = row && row->isSelected() ? row->text(0) : QString();
}

void TFormConfiguration::load(const HotKeyValues &values)
{
    // Stops at the shorter of the two lists, so editors without a stored key keep what they show.
    for (int i = 0; i < hotKeys.size() && i < values.keys.size(); ++i)
        hotKeys[i]->setHotKey(values.keys[i]);
    hotKeysInactive->setVisible(values.inactive);
}

void TFormConfiguration::store(HotKeyValues &values) const
{
    values.keys.clear();
    values.captions.clear();
    // Keys and captions are appended in pairs, so the same index means the same hot key in both.
    // hotKeyLabels must therefore hold a label for each editor.
    for (int i = 0; i < hotKeys.size(); ++i) {
        values.keys.append(hotKeys[i]->hotKey());
        values.captions.append(hotKeyLabels[i]->text());
    }
}

void TFormConfiguration::load(const AutostartValues &values)
{
    autostartAllUsers->setEnabled(values.allUsersEnabled);
    autostartAllUsers->setChecked(values.allUsers);
    autostartCurrentUser->setEnabled(values.currentUserEnabled);
    autostartCurrentUser->setChecked(values.currentUser);
}

// Reads the check marks whether or not the boxes are enabled, and leaves the two enabled fields
// untouched.
void TFormConfiguration::store(AutostartValues &values) const
{
    values.allUsers = autostartAllUsers->isChecked();
    values.currentUser = autostartCurrentUser->isChecked();
}

void TFormConfiguration::load(const ExtrasValues &values)
{
    startDelay->setValue(values.startDelay);
    translationErrors->setCurrentIndex(values.translationErrors);
    darkMode.setItemIndex(values.darkMode);
}

void TFormConfiguration::store(ExtrasValues &values) const
{
    values.startDelay = startDelay->value();
    values.translationErrors = translationErrors->currentIndex();
    values.darkMode = darkMode.itemIndex();
}

// Only the enabling follows; the check mark stays, so the choice is back when the dialog option is
// switched on again.
void TFormConfiguration::followShowDialog() { dialogAlwaysOnTop->setEnabled(showDialog->isChecked()); }

void TFormConfiguration::followBalloonTips() { balloonClick.box->setEnabled(showBalloonTips->isChecked()); }

void TFormConfiguration::followShowLinks() { warnOnLinkClick->setEnabled(showLinks->isChecked()); }

void TFormConfiguration::followUpdateCheck()
{
    const bool on = updateAutoCheck->isChecked();
    checkEveryLabel->setEnabled(on);
    updateDays->setEnabled(on);
    daysLabel->setEnabled(on);
}

void TFormConfiguration::followSpamEnabled()
{
    const bool on = spamEnabled->isChecked();
    spamList->setEnabled(on);
    spamNewAction->setEnabled(on);
    spamEditAction->setEnabled(on);
    spamDeleteAction->setEnabled(on);
    spamChangeSubject->setEnabled(on);
    spamNoNotification->setEnabled(on);
}

void TFormConfiguration::followSpamSelection()
{
    const bool selected = !spamList->selectedItems().isEmpty();
    QWidget *focus = focusWidget();
    // The focus is moved to the list before the actions are disabled, so the keyboard user does
    // not stay on a button whose action has nothing to work on.
    if (!selected && (focus == spamEditButton || focus == spamDeleteButton))
        spamList->setFocus();
    spamEditAction->setEnabled(selected);
    spamDeleteAction->setEnabled(selected);
}

// Checks the sender and unchecks the rest by hand, so the buttons need no common parent to exclude
// each other. The fields are then enabled from the resulting state: Http opens the HTTP fields,
// Socks the SOCKS fields, System the system text. Other types leave all three disabled.
void TFormConfiguration::chooseProxy(QRadioButton *sender)
{
    for (QRadioButton *radio : proxyTypes)
        radio->setChecked(radio == sender);
    for (QWidget *control : httpProxyControls)
        control->setEnabled(proxyTypes[ProxyValues::Http]->isChecked());
    for (QWidget *control : socksProxyControls)
        control->setEnabled(proxyTypes[ProxyValues::Socks]->isChecked());
    systemProxy->setEnabled(proxyTypes[ProxyValues::System]->isChecked());
    // The option for querying is offered for Http and System, but not for Socks.
    proxyForQuerying->setEnabled(proxyTypes[ProxyValues::Http]->isChecked()
                                 || proxyTypes[ProxyValues::System]->isChecked());
}

// Keeps the two boxes exclusive, with all users taking precedence. If both are checked, the first
// step clears and disables the current user's box, so the second step finds it unchecked and
// leaves the other enabled. With neither checked, both are enabled.
void TFormConfiguration::followAutostart()
{
    if (autostartAllUsers->isChecked()) {
        autostartCurrentUser->setEnabled(false);
        autostartCurrentUser->setChecked(false);
    } else {
        autostartCurrentUser->setEnabled(true);
    }
    if (autostartCurrentUser->isChecked()) {
        autostartAllUsers->setEnabled(false);
        autostartAllUsers->setChecked(false);
    } else {
        autostartAllUsers->setEnabled(true);
    }
}

void TFormConfiguration::showFontPreview(QComboBox *sender)
{
    QFont preview = fontPreview->font();
    if (sender == fontName) {
        preview.setFamily(fontName->currentText());
    } else {
        bool ok = false;
        const int size = fontSize->currentText().toInt(&ok);
        // Qt accepts only point sizes above 0, so half-typed or other unusable text leaves the
        // preview at its last size.
        if (ok && size > 0)
            preview.setPointSize(size);
    }
    fontPreview->setFont(preview);
}
