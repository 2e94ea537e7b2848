// A language chosen in the settings reaches every open window at once: the
// tray menu, column headers, the preview's info line and tool bar, and every
// caption the catalogue knows.
#include "Accounts/Pop3Server.h"
#include "Accounts/Servers.h"
#include "Forms/Configuration/ConfigurationWindowController.h"
#include "Forms/AddNewServer/TFormNew.h"
#include "Forms/Configuration/TFormConfiguration.h"
#include "Forms/EditServer/TFormEdit.h"
#include "Forms/Core/MainController.h"
#include "Forms/FormHooks.h"
#include "Forms/MainWindow/MainWindowController.h"
#include "Forms/MainWindow/TFormVelmorant.h"
#include "Forms/Preview/PreviewWindowController.h"
#include "Forms/Preview/TFormPreview.h"
#include "Forms/SharedActions.h"
#include "Platform/MainThreadReceiver.h"
#include "Platform/Texts/Gettext.h"
#include "Settings/GlobalSettings.h"
#include "Settings/LanguageSelection.h"
#include "Settings/SettingsCommon.h"
#include "NamedChild.h"
#include "support/FakeLinks.h"
#include "support/XdgFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The text is looked up as a msgid, and gettext returns an unknown one unchanged. Under German
// "&Cancel" becomes "&Abbrechen" and counts as English, while a text the catalogue lacks, or
// translates to itself, does not. Empty text is ruled out first, since by gettext convention the
// empty msgid holds the catalogue's header.
bool isEnglish(const QString &text) { return !text.isEmpty() && Gettext::_(text.toUtf8().constData()) != text; }

// Every caption of the window the catalogue would translate but that still shows in English.
QStringList englishTexts(QWidget *window)
{
    QStringList found;
    const auto note = [&](const QObject *owner, const QString &text) {
        if (isEnglish(text))
            found << owner->objectName() + QStringLiteral(" \"") + text + u'"';
    };
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // findChildren returns descendants only, so the window is added by hand to have its own tool
    // tip and actions looked at too.
    widgets.prepend(window);
    for (QWidget *widget : widgets) {
        // isVisibleTo asks whether a widget would show if the window did, so captions on hidden
        // pages are skipped even though nothing depends on the window being on screen. The window
        // itself is exempt from the check.
        if (!widget->isVisibleTo(window) && widget != window)
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget))
            note(label, label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            note(button, button->text());
        if (auto *group = qobject_cast<QGroupBox *>(widget))
            note(group, group->title());
        note(widget, widget->toolTip());
        // An action can sit in several widgets, a menu and a tool bar for instance, and is then
        // noted once for each; removeDuplicates below folds the equal entries into one.
        for (QAction *action : widget->actions())
            note(action, action->text());
        // Column titles are no widgets of their own, so they are read from the model behind the
        // header.
        if (auto *header = qobject_cast<QHeaderView *>(widget); header && header->model())
            for (int section = 0; section < header->count(); ++section)
                note(header, header->model()->headerData(section, header->orientation()).toString());
    }
    note(window, window->windowTitle());
    found.removeDuplicates();
    return found;
}

class LiveLanguage : public ::testing::Test
{
protected:
    // The chosen language outlives a single test, so it is put back to "C" before the suite, after
    // each test and at the end; otherwise the German chosen below would leak into whatever runs
    // next.
    static void SetUpTestSuite() { LanguageSelection::useLanguage(QStringLiteral("C"), QString()); }
    static void TearDownTestSuite() { LanguageSelection::useLanguage(QStringLiteral("C"), QString()); }
    void TearDown() override { LanguageSelection::useLanguage(QStringLiteral("C"), QString()); }

    XdgFixture xdg;
    MainThreadReceiver receiver;
    // Declared before global, whose constructor takes it, and therefore also destroyed after it.
    FormHooks windows{nullptr};
    GlobalSettings global{windows, false};
};

TEST_F(LiveLanguage, GermanChosenInTheSettingsReachesEveryOpenWindowAtOnce)
{
    auto *account = new Pop3Server(0, ServerEventHandler(), MailEventHandler());
    account->setDescription(QStringLiteral("Box"));
    global.getServers()->append(account);
    FakeNotify notify;
    FakeInformation information;
    FakeDialogs dialogs;
    MainWindowController mainWindow;
    PreviewWindowController preview;
    SharedActions shared;
    MainController core({nullptr, nullptr, nullptr, nullptr, {}, true});
    shared.link({core, information, dialogs, mainWindow, preview});
    core.link({notify, information, dialogs, mainWindow, preview});
    core.createTrayIcon();
    FakeUpdateCheck updateCheck;
    mainWindow.link({core, shared, updateCheck, notify, dialogs, preview});
    mainWindow.show();
    preview.link({core, shared, mainWindow, mainWindow.getToolbarController()});
    preview.showDefault();
    FakeDesktop desktop;
    ConfigurationWindowController settings;
    settings.link({core, notify, mainWindow, preview, desktop});
    settings.show();
    QApplication::processEvents();
    // Taken before the switch, so that the text afterwards has an English one to differ from.
    const QString englishStatus = preview.statusText();
    ASSERT_FALSE(englishStatus.isEmpty());

    TFormConfiguration *form = settings.configurationForm();
    ASSERT_NE(form, nullptr);
    auto *languages = form->findChild<QTreeWidget *>(QStringLiteral("ListViewLanguages"));
    ASSERT_NE(languages, nullptr);
    QTreeWidgetItem *german = nullptr;
    // The row is found by the language code in its first column, which does not depend on how the
    // language's name is written.
    for (int i = 0; i < languages->topLevelItemCount(); ++i)
        if (languages->topLevelItem(i)->text(0) == QStringLiteral("de"))
            german = languages->topLevelItem(i);
    ASSERT_NE(german, nullptr);
    languages->setCurrentItem(german);
    form->findChild<QAction *>(QStringLiteral("ActionOK"))->trigger();
    QApplication::processEvents();
    // This has to hold before the checks below mean anything: without a loaded catalogue every
    // lookup returns its own msgid, isEnglish is false for all texts, and the windows would pass
    // untranslated.
    ASSERT_EQ(Gettext::_("&Cancel"), QStringLiteral("&Abbrechen")) << "the switch did not happen";

    for (QAction *item : core.getTrayMenu()->actions())
        EXPECT_FALSE(isEnglish(item->text())) << "tray menu: " << item->text().toStdString();
    EXPECT_TRUE(englishTexts(mainWindow.getMainForm()).isEmpty())
        << "main window: " << englishTexts(mainWindow.getMainForm()).join(u'\n').toStdString();
    EXPECT_TRUE(englishTexts(preview.getPreviewForm()).isEmpty())
        << "preview: " << englishTexts(preview.getPreviewForm()).join(u'\n').toStdString();
    // Compared with the literal English caption because isEnglish would also let a caption pass
    // that the catalogue does not know.
    EXPECT_NE(preview.getPreviewForm()->findChild<QAction *>(QStringLiteral("ActionNachrichtLoeschen"))->text(),
              QStringLiteral("Delete mail(s)"));
    EXPECT_NE(preview.statusText(), englishStatus);
    // statusText() and the label are checked separately: the controller may already give the new
    // text while the label still shows the one set before the switch.
    const QString shownStatus = child<QLabel>(preview.getPreviewForm(), "LabelInfo")->text();
    EXPECT_EQ(shownStatus, preview.statusText()) << "the info line still shows " << shownStatus.toStdString();
    core.stop();
}

} // namespace

namespace {

// Every caption of the window, shown or on another page.
QStringList allTexts(QWidget *window)
{
    QStringList texts;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
        if (auto *group = qobject_cast<QGroupBox *>(widget))
            texts << group->title();
        texts << widget->toolTip();
    }
    texts.removeAll(QString());
    return texts;
}

// Windows words of another system and doubled words ("the the").
QStringList wordingFaults(const QStringList &texts)
{
    // The back reference ignores case, so "The the" is found. The closing word boundary keeps "the
    // theme" from matching, and the opening one keeps a match from starting inside a word. Only
    // words parted by a single space count.
    static const QRegularExpression doubled(QStringLiteral("\\b(\\w+) \\1\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QString &text : texts)
        if (text.contains(QStringLiteral("Windows")) || doubled.match(text).hasMatch()
            || text.contains(QStringLiteral("STARTTLS if available"))
            || text.contains(QStringLiteral("STLS if available")))
            found << text;
    return found;
}

TEST_F(LiveLanguage, TheWindowsSpeakOfThisSystemWithoutDoubledWords)
{
    // With "C" the captions stay as written in the source, so the wording checked is the English
    // one.
    LanguageSelection::useLanguage(QStringLiteral("C"), QString());
    // Proves that the filter can find something before its silence is trusted: the first two texts
    // are faulty, "one two" is not, which makes 2.
    EXPECT_EQ(wordingFaults({QStringLiteral("in the the dialog"), QStringLiteral("use Windows settings"),
                             QStringLiteral("one two")})
                  .size(),
              2)
        << "the check itself";
    // Factories rather than finished windows, so each form is built in its own turn and freed
    // before the next one. The name hides the fixture's member windows inside this test.
    const std::pair<const char *, std::function<QWidget *()>> windows[] = {
        {"settings", [] { return new TFormConfiguration(); }},
        {"account editor", [] { return new TFormEdit(); }},
        {"wizard", [] { return new TFormNew(nullptr); }},
    };
    for (const auto &[name, create] : windows) {
        std::unique_ptr<QWidget> window(create());
        const QStringList found = wordingFaults(allTexts(window.get()));
        EXPECT_TRUE(found.isEmpty()) << name << ": " << found.join(u'\n').toStdString();
    }
}

} // namespace
