// Every window in German: no label, button or list column narrower than its
// text, no English column header, no mnemonic twice among the controls a window
// shows at one time.
#include "Forms/About/AboutSources.h"
#include "Forms/About/AboutWindowController.h"
#include "Forms/About/TFormAbout.h"
#include "Forms/AddNewServer/TFormNew.h"
#include "Forms/Base/TBaseForm.h"
#include "Forms/Configuration/TFormConfiguration.h"
#include "Forms/EditServer/TFormEdit.h"
#include "Forms/MainWindow/MainWindowController.h"
#include "Forms/MainWindow/TFormVelmorant.h"
#include "Forms/MessageBox/TFormMessageDialog.h"
#include "Forms/Notify/TFormNotify.h"
#include "Forms/Password/TFormPassword.h"
#include "Forms/Preview/DeleteMails/TFormDeleteMails.h"
#include "Forms/Preview/PreviewWindowController.h"
#include "Forms/Preview/TFormPreview.h"
#include "Preview/LinkedPreviewWindow.h"
#include "Forms/QueryLog/TFormQueryLog.h"
#include "Forms/SharedActions.h"
#include "Platform/MainThreadReceiver.h"
#include "Platform/Texts/Gettext.h"
#include "Settings/GlobalSettings.h"
#include "Settings/LanguageSelection.h"
#include "support/FakeLinks.h"
#include "support/XdgFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStringList>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The mnemonic letter of a caption ("&Datei" -> 'd'), or a null char.
QChar mnemonic(const QString &caption)
{
    // Stops one character early, so an ampersand at the very end marks nothing. A doubled one is
    // skipped as a pair: "Speichern && &Beenden" gives 'b'. Lower case makes &A and &a count as
    // the same letter.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return caption[i + 1].toLower();
    }
    return {};
}

QString describe(const QWidget *widget, const QString &text)
{
    // Both values go into one call, so a percent sign with a digit inside a caption is not taken
    // for a placeholder. A widget without an object name is described by its class.
    return QStringLiteral("%1 \"%2\"")
        .arg(widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                            : widget->objectName(),
             text);
}

// The caption as shown: "&&" is one ampersand, a single one marks the mnemonic.
QString shownText(const QString &caption)
{
    QString shown;
    // An ampersand is dropped in favour of the character after it: "&Datei" becomes "Datei" and "A
    // && B" becomes "A & B". At the end of the caption it stays.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        shown += caption[i];
    }
    return shown;
}

// What a button needs for its caption: a check box or radio button its size
// hint; a push button its text and icon inside its frame (its hint adds
// margins and the style's minimum width, which cut nothing off).
int neededWidth(QAbstractButton *button)
{
    if (!qobject_cast<QPushButton *>(button))
        return button->sizeHint().width();
    // The frame counts once for each side. The ampersands are removed first, as they take up no
    // room on the button.
    int width = button->fontMetrics().horizontalAdvance(shownText(button->text()))
                + 2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    if (!button->icon().isNull())
        width += button->iconSize().width() + 4;
    return width;
}

// What a header section needs for its caption, as the header sizes it to its
// contents, plus the sort arrow where it shows.
int neededWidth(QHeaderView *header, int section, const QString &caption)
{
    QStyleOptionHeader option;
    // This fills the option from the widget, font metrics included, and so has to come before the
    // fields set by hand.
    option.initFrom(header);
    option.section = section;
    option.text = caption;
    option.fontMetrics = header->fontMetrics();
    int width = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
    // The option above does not mention a sort arrow, so its room is added here, and only for the
    // section that carries it.
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == section)
        width += header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header)
                 + header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    return width;
}

QString describe(QHeaderView *header, int section, const QString &caption)
{
    // The list that owns the header is named in the message, which is easier to find than the
    // header inside it.
    const QWidget *view = header->parentWidget() ? header->parentWidget() : header;
    return describe(view, caption) + QStringLiteral(" (column %1)").arg(section);
}

// Column captions still in English (the catalogue translates them) or cut off.
QStringList headerProblems(QWidget *window)
{
    QStringList found;
    for (QHeaderView *header : window->findChildren<QHeaderView *>()) {
        // Visibility is asked relative to the window, so headers on pages not shown now are left
        // for the pass that shows their page.
        if (!header->isVisibleTo(window) || !header->model() || header->orientation() != Qt::Horizontal)
            continue;
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section))
                continue;
            const QString caption = header->model()->headerData(section, Qt::Horizontal).toString();
            if (caption.isEmpty())
                continue;
            // A caption the catalogue can still translate was never translated. One already in
            // German, or the same in both languages, comes back unchanged and passes.
            if (Gettext::_(caption.toUtf8().constData()) != caption)
                found << describe(header, section, caption) + QStringLiteral(" is English");
            const int needed = neededWidth(header, section, caption);
            if (needed > header->sectionSize(section))
                found << describe(header, section, caption)
                             + QStringLiteral(" needs %1 px, has %2").arg(needed).arg(header->sectionSize(section));
        }
    }
    return found;
}

// The text overflows of the widgets the window shows now.
QStringList overflows(QWidget *window)
{
    QStringList found;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // A wrapping label may be narrower than its text, since it breaks the text into lines.
        if (!label->isVisibleTo(window) || label->text().isEmpty() || label->wordWrap())
            continue;
        if (label->minimumSizeHint().width() > label->width())
            found << describe(label, label->text())
                         + QStringLiteral(" needs %1 px, has %2")
                               .arg(label->minimumSizeHint().width())
                               .arg(label->width());
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty())
            continue;
        // Other kinds of button, such as tool buttons, are not measured.
        if (!qobject_cast<QPushButton *>(button) && !qobject_cast<QCheckBox *>(button)
            && !qobject_cast<QRadioButton *>(button))
            continue;
        const int needed = neededWidth(button);
        if (needed > button->width())
            found << describe(button, button->text())
                         + QStringLiteral(" needs %1 px, has %2").arg(needed).arg(button->width());
    }
    for (QGroupBox *group : window->findChildren<QGroupBox *>()) {
        if (!group->isVisibleTo(window) || group->title().isEmpty())
            continue;
        const int needed = group->fontMetrics().horizontalAdvance(shownText(group->title())) + 16;
        if (needed > group->width())
            found << describe(group, group->title())
                         + QStringLiteral(" needs %1 px, has %2").arg(needed).arg(group->width());
    }
    return found;
}

// Mnemonics that two controls shown at the same time share.
QStringList duplicateMnemonics(QWidget *window)
{
    // The map is sorted by letter, so the messages come in a fixed order.
    QMap<QChar, QStringList> owners;
    auto note = [&](QWidget *widget, const QString &caption) {
        const QChar letter = mnemonic(caption);
        if (!letter.isNull() && widget->isVisibleTo(window))
            owners[letter] << describe(widget, caption);
    };
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        if (qobject_cast<QPushButton *>(button) || qobject_cast<QCheckBox *>(button)
            || qobject_cast<QRadioButton *>(button))
            note(button, button->text());
    // Without a buddy, a label's letter has no control to pass the focus to, so it cannot clash.
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy())
            note(label, label->text());
    for (QGroupBox *group : window->findChildren<QGroupBox *>())
        if (group->isCheckable())
            note(group, group->title());
    // Menu titles answer to the same Alt keys as the controls below them, so they share the one
    // table of letters.
    for (QMenuBar *bar : window->findChildren<QMenuBar *>())
        for (QAction *menu : bar->actions())
            if (menu->isVisible())
                note(bar, menu->text());
    QStringList found;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it->size() > 1)
            found << QStringLiteral("'%1': %2").arg(it.key(), it->join(QStringLiteral(", ")));
    return found;
}

void settle()
{
    // Handling events can post further ones, such as a layout request after a resize, so one round
    // may leave sizes unfinished.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Checks the window with each page of each of its page stacks shown in turn.
void expectReadable(QWidget *window, const char *name)
{
    // A failed assertion returns from this helper only. The calling test goes on.
    ASSERT_NE(window, nullptr) << name;
    // Translated before it is shown, so that the window is laid out with the German texts.
    TBaseForm::translateForm(window);
    window->show();
    settle();
    QStringList problems;
    auto check = [&](const QString &where) {
        settle();
        for (const QString &problem : overflows(window))
            problems << where + QStringLiteral(": cut off: ") + problem;
        for (const QString &problem : headerProblems(window))
            problems << where + QStringLiteral(": column: ") + problem;
        for (const QString &problem : duplicateMnemonics(window))
            problems << where + QStringLiteral(": mnemonic twice: ") + problem;
    };
    check(QStringLiteral("first page"));
    // A tab widget keeps its pages in a stack of this class, so its tabs are visited here too.
    for (QStackedWidget *stack : window->findChildren<QStackedWidget *>()) {
        const int shown = stack->currentIndex();
        for (int page = 0; page < stack->count(); ++page) {
            stack->setCurrentIndex(page);
            check(QStringLiteral("%1 page %2").arg(stack->objectName()).arg(page));
        }
        // The starting page is put back, so the next stack is checked against the window's
        // original state.
        stack->setCurrentIndex(shown);
    }
    problems.removeDuplicates();
    EXPECT_TRUE(problems.isEmpty()) << name << ":\n" << problems.join(u'\n').toStdString();
}

class GermanWindows : public ::testing::Test
{
protected:
    // The language holds for the whole process. It is chosen once for the suite and set back
    // afterwards, so that suites running later do not see German texts.
    static void SetUpTestSuite() { ASSERT_TRUE(LanguageSelection::useLanguage(QStringLiteral("de"), QString())); }
    static void TearDownTestSuite() { LanguageSelection::useLanguage(QStringLiteral("C"), QString()); }

    // The settings are created after this fixture and the receiver, and destroyed before them.
    XdgFixture xdg;
    MainThreadReceiver receiver;
    std::unique_ptr<GlobalSettings> global = std::make_unique<GlobalSettings>(false);
};

// If the catalogue were not loaded, the texts would stay English and the width checks would say
// nothing about German. This test makes that visible.
TEST_F(GermanWindows, TheCatalogueIsInUse) { EXPECT_EQ(Gettext::_("&Cancel"), QStringLiteral("&Abbrechen")); }

TEST_F(GermanWindows, MainWindow)
{
    FakeCore core;
    SharedActions shared;
    FakeInformation information;
    FakeDialogs dialogs;
    FakeNotify notify;
    FakePreview preview;
    FakeUpdateCheck updateCheck;
    MainWindowController controller;
    // The shared actions get their links before they are handed to the controller, and both are
    // linked before the window is shown.
    shared.link({core, information, dialogs, controller, preview});
    controller.link({core, shared, updateCheck, notify, dialogs, preview});
    controller.show();
    expectReadable(controller.getMainForm(), "main window");
}

TEST_F(GermanWindows, Preview)
{
    FakeCore core;
    SharedActions shared;
    FakeInformation information;
    FakeDialogs dialogs;
    LinkedPreviewWindow controller;
    shared.link({core, information, dialogs, controller.mainWindow, controller});
    controller.link({core, shared, controller.mainWindow, controller.toolbar});
    controller.showDefault();
    expectReadable(controller.getPreviewForm(), "preview");
}

TEST_F(GermanWindows, About)
{
    AboutWindowController about(AboutSources::system());
    FakeCore core;
    FakeMainWindow mainWindow;
    about.link({mainWindow});
    about.show();
    expectReadable(about.getAboutForm(), "about");
}

// The windows a controller opens with nothing to prepare.
TEST_F(GermanWindows, DialogsOfTheirOwn)
{
    // The table holds functions, not windows, so each window is built at its turn and destroyed
    // before the next. The name goes into the failure message.
    const std::pair<const char *, std::function<TBaseForm *()>> windows[] = {
        {"settings", [] { return new TFormConfiguration(); }},
        {"account editor", [] { return new TFormEdit(); }},
        {"wizard", [] { return new TFormNew(nullptr); }},
        {"password", [] { return new TFormPassword(); }},
        {"notification", [] { return new TFormNotify(); }},
        {"delete mails", [] { return new TFormDeleteMails(nullptr); }},
        {"query log", [] { return new TFormQueryLog(nullptr); }},
        {"message box", [] { return new TFormMessageDialog(nullptr, 0, 0x23, QStringLiteral("Text")); }},
    };
    for (const auto &[name, create] : windows) {
        std::unique_ptr<TBaseForm> form(create());
        expectReadable(form.get(), name);
    }
}

} // namespace

namespace {

// The checks themselves: a squeezed label and button, two controls on one letter.
TEST(GermanLayoutChecks, FindCutOffTextsAndSharedMnemonics)
{
    // The label and the button are far too narrow, while the check box has room to spare, which
    // leaves two cut-off texts. Both captions with an ampersand use 'a', which makes one shared
    // letter.
    QWidget window;
    auto *label = new QLabel(QStringLiteral("Ein recht langer Beschriftungstext"), &window);
    label->setGeometry(0, 0, 40, 20);
    auto *button = new QPushButton(QStringLiteral("&Abbrechen"), &window);
    button->setGeometry(0, 30, 30, 25);
    auto *check = new QCheckBox(QStringLiteral("&Automatisch"), &window);
    check->setGeometry(0, 60, 300, 25);
    window.show();
    settle();

    const QStringList cut = overflows(&window);
    EXPECT_EQ(cut.size(), 2) << cut.join(u'\n').toStdString();
    EXPECT_EQ(duplicateMnemonics(&window).size(), 1);

    // Exactly the needed width must pass, as only a larger need counts as cut off.
    label->resize(label->minimumSizeHint().width(), 20);
    button->resize(button->sizeHint());
    // Moves the mnemonic to 'u', so 'a' belongs to the button alone.
    check->setText(QStringLiteral("A&utomatisch"));
    EXPECT_TRUE(overflows(&window).isEmpty()) << overflows(&window).join(u'\n').toStdString();
    EXPECT_TRUE(duplicateMnemonics(&window).isEmpty());
}

// The column checks: an English caption, a column narrower than its caption.
TEST_F(GermanWindows, ListHeaderChecksFindEnglishAndCutCaptions)
{
    // Uses the German fixture because the check for English captions needs the catalogue. Column 0
    // is wide enough but untranslated, column 1 is German but squeezed to 30 px, and column 2 has
    // neither fault, so exactly two problems are due.
    QTreeWidget window;
    window.setHeaderLabels(
        {QStringLiteral("Subject"), QStringLiteral("Absender mit langem Namen"), QStringLiteral("Größe")});
    window.setColumnWidth(0, 200);
    window.setColumnWidth(1, 30);
    window.setColumnWidth(2, 200);
    window.resize(600, 200);
    window.show();
    settle();
    const QStringList found = headerProblems(&window);
    ASSERT_EQ(found.size(), 2) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found[0].contains(QStringLiteral("\"Subject\" (column 0) is English"))) << found[0].toStdString();
    EXPECT_TRUE(found[1].contains(QStringLiteral("(column 1) needs"))) << found[1].toStdString();

    window.headerItem()->setText(0, Gettext::_("Subject"));
    // Sized to what the check itself computes, so the column sits right at its limit.
    window.setColumnWidth(1, neededWidth(window.header(), 1, window.headerItem()->text(1)));
    EXPECT_TRUE(headerProblems(&window).isEmpty()) << headerProblems(&window).join(u'\n').toStdString();
    // A hidden column is not looked at.
    window.setColumnWidth(1, 30);
    // The column was squeezed again just before, so it would be reported if hidden sections were
    // measured.
    window.setColumnHidden(1, true);
    EXPECT_TRUE(headerProblems(&window).isEmpty());
}

} // namespace
