/*
 * Drives the program information window and the symbol lookup window through their controller and
 * checks what their widgets show. The fixture gives the controller callbacks in place of the real
 * system, so a test can change the product list or the heap figure and watch the change arrive. A
 * test links the controller to the main window, shows it and then finds widgets by object name.
 * Closing takes two steps, hide() and then processReleases(); after that getForm() returns null
 * and a form pointer fetched earlier must not be used. The symbols tests build on the same fixture
 * and open their window on top of the first one.
 */
#include "About/AboutWindowController.h"
#include "About/SymbolsWindowController.h"
#include "About/TFormAbout.h"
#include "About/TFormSymbols.h"
#include "Services/ShellExecutor.h"
#include "Platform/Crash/StackTrace.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"

#include "NamedChild.h"
#include "TestController.h"
#include "support/FakeLinks.h"
#include "support/SystemFixtures.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QScreen>
#include <QScrollBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Texts of the two list columns. The defaulted comparison lets a whole vector of rows be checked
// with one EXPECT_EQ, order included.
struct Row
{
    QString label;
    QString value;
    bool operator==(const Row &) const = default;
};
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Row. Without it a failed comparison would print the rows as raw bytes.
void PrintTo(const Row &row, std::ostream *out)
{
    *out << '"' << row.label.toStdString() << "\" = \"" << row.value.toStdString() << '"';
}

// Reads top-level items only; a row nested under another one would not appear in the result.
std::vector<Row> rowsOf(const QTreeWidget &list)
{
    std::vector<Row> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        rows.push_back({list.topLevelItem(i)->text(0), list.topLevelItem(i)->text(1)});
    return rows;
}

// The system of the fixture files, with a heap figure the test can change.
class AboutWindowTest : public ::testing::Test
{
protected:
    // The product and statistics callbacks capture this and read the members when they are called,
    // so a test can change products or heap after the controller exists. The fixture therefore has
    // to outlive the controller that holds these callbacks.
    AboutSources givenSystem()
    {
        return {[] {
                    return SystemInfo::describeSystem(systemFixture("os-release-debian"),
                                                      QStringLiteral("6.1.0-13-amd64"), 64);
                },
                [] {
                    return std::vector<LibraryVersions::Library>{{QStringLiteral("Qt"), QStringLiteral("6.4.2")},
                                                                 {QStringLiteral("OpenSSL"), QStringLiteral("3.0.11")}};
                },
                [this] { return products; },
                [this](int queried, int deleted) {
                    // The count lets a test see that the figures were fetched again, even if the
                    // texts in the list stay the same.
                    ++statisticsAsked;
                    return AboutInfo::Statistics{SystemInfo::parseMemInfo(systemFixture("meminfo")),
                                                 SystemInfo::parseProcessStatus(systemFixture("status")), heap, queried,
                                                 deleted};
                }};
    }

    // Runs after the test body, when controllers local to the test are already destroyed but the
    // fixture's main window still exists.
    void TearDown() override { processReleases(); }

    GlobalSettings settings{false};
    QStringList products{QStringLiteral("Guard (AV=ON, AS=ON/MS)"), QStringLiteral("Wall (FW=ON)"),
                         QStringLiteral("Old (AV=EXPIRED)")};
    // In bytes: 1536 / 1024 gives the "1.50 KiB" expected in the list.
    quint64 heap = 1536;
    int statisticsAsked = 0;
    FakeCore core;
    FakeMainWindow mainWindow;
};

TEST_F(AboutWindowTest, ListsTheGivenSystemLibrariesStatisticsAndProducts)
{
    // Two queried mails and one deleted mail are counted before the window is shown. The
    // statistics callback receives these totals as its arguments, and they come out as the "2" and
    // "1" rows below.
    GlobalSettings::countQueriedMail();
    GlobalSettings::countQueriedMail();
    GlobalSettings::countDeletedMail();
    AboutWindowController about(givenSystem());
    about.link({mainWindow});
    about.show();
    TFormAbout *form = about.getAboutForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("FormAbout"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Program Info"));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // The order is part of the check, and other tests address these rows by index: 5 is the heap,
    // 7 the deleted mails, 8 the first product. Only the first product carries the label; the
    // following ones have an empty first column.
    const std::vector<Row> expected{
        {"System Version", "Debian GNU/Linux 12 (bookworm) 64bit (kernel 6.1.0-13-amd64)"},
        {"Qt Version", "6.4.2"},
        {"OpenSSL Version", "3.0.11"},
        {"Memory Configuration", "15.56 GiB (9.00 GiB free)"},
        {"Velmorant Memory Usage", "150.00 MiB (max 200.00 MiB)"},
        {"Heap Memory Usage", "1.50 KiB"},
        {"Mails queried since program start", "2"},
        {"Mails deleted since program start", "1"},
        {"Security Software", "Guard (AV=ON, AS=ON/MS)"},
        {"", "Wall (FW=ON)"},
        {"", "Old (AV=EXPIRED)"},
    };
    EXPECT_EQ(rowsOf(*child<QTreeWidget>(form, "ListView")), expected);
    EXPECT_EQ(child<QTabWidget>(form, "PageControl")->currentWidget(), child<QWidget>(form, "TabAllgemein"));

    // The long system line is not cut: the list is as wide as its rows, up to
    // three quarters of the screen.
    QTreeWidget &list = *child<QTreeWidget>(form, "ListView");
    // Widths are read only once the window is on screen, because the layout has not settled before
    // that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    // QTreeView declares sizeHintForColumn protected, while QAbstractItemView has it public, so
    // the call goes through a reference to the base class.
    const QAbstractItemView &rows = list;
    const int content = rows.sizeHintForColumn(0) + rows.sizeHintForColumn(1);
    // On a screen 1920 wide, three quarters are 1440; with a frame of 1 and a scroll bar of 16
    // this leaves 1440 - 2 - 16 = 1422 for the rows. Multiplying before dividing keeps the integer
    // result exact to the pixel.
    const int room = form->screen()->availableGeometry().width() * 3 / 4 - 2 * list.frameWidth()
                     - list.verticalScrollBar()->sizeHint().width();
    EXPECT_GE(list.viewport()->width(), std::min(content, room));
}

TEST_F(AboutWindowTest, WithoutProductsTheSecurityRowStaysEmpty)
{
    products.clear();
    AboutWindowController about(givenSystem());
    about.link({mainWindow});
    about.show();
    const std::vector<Row> rows = rowsOf(*child<QTreeWidget>(about.getAboutForm(), "ListView"));
    // Eight fixed rows plus the security row, which is kept with an empty value when there is no
    // product.
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows.back(), (Row{"Security Software", ""}));
}

TEST_F(AboutWindowTest, StatisticsFollowEveryTickAndAReopenedWindowIsBuiltAfresh)
{
    AboutWindowController about(givenSystem());
    about.link({mainWindow});
    about.show();
    TFormAbout *form = about.getAboutForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(child<QTimer>(form, "TimerStatistik")->interval(), 1000);
    EXPECT_TRUE(child<QTimer>(form, "TimerStatistik")->isActive());

    // Changed while the window is open, so the new figure can reach the list only through a later
    // refresh. 3 * 1024 * 1024 bytes are the "3.00 MiB" expected below.
    heap = 3 * 1024 * 1024;
    // Remembers the count so that the wait ends with the next request for figures, not with the
    // one made while opening. The limit of 5000 leaves room for several timer intervals of 1000.
    const int asked = statisticsAsked;
    ASSERT_TRUE(waitFor([&] { return statisticsAsked > asked; }, 5000));
    EXPECT_EQ(child<QTreeWidget>(form, "ListView")->topLevelItem(5)->text(1), QStringLiteral("3.00 MiB"));

    about.hide();
    processReleases();
    EXPECT_EQ(about.getForm(), nullptr);

    // Set while no form exists: the reopened window can show the new product and heap only if it
    // asks the sources again. Three products have become one, so nine rows also prove that no old
    // row was carried over.
    products = {QStringLiteral("Fresh (FW=OFF)")};
    GlobalSettings::countDeletedMail();
    heap = 512;
    about.show();
    const std::vector<Row> rows = rowsOf(*child<QTreeWidget>(about.getAboutForm(), "ListView"));
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[5], (Row{"Heap Memory Usage", "512.00 B"}));
    EXPECT_EQ(rows[7], (Row{"Mails deleted since program start", "1"}));
    EXPECT_EQ(rows[8], (Row{"Security Software", "Fresh (FW=OFF)"}));
}

TEST_F(AboutWindowTest, VersionLineAndLinksShowTheProgramsAddresses)
{
    AboutWindowController about(givenSystem());
    about.link({mainWindow});
    about.show();
    TFormAbout *form = about.getAboutForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(child<QLabel>(form, "LabelVersion")->text().startsWith(QStringLiteral("Version ")));
    EXPECT_TRUE(child<QLabel>(form, "LabelVersion")->text().contains(QStringLiteral("(Build ")));
    EXPECT_TRUE(child<QLabel>(form, "LabelVersion")->text().endsWith(QStringLiteral("64bit")));
    // The executable's date in the program's date order.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d.\\d\\d.\\d{4}$"))
                    .match(child<QLabel>(form, "LabelCompileDate")->text())
                    .hasMatch())
        << child<QLabel>(form, "LabelCompileDate")->text().toStdString();
    EXPECT_TRUE(child<QLabel>(form, "LinkLabelHomepage")
                    ->text()
                    .contains(QStringLiteral("href=\"%1\"").arg(GlobalSettings::webSite)));
    EXPECT_TRUE(
        child<QLabel>(form, "LinkLabelEMail")
            ->text()
            .contains(
                QStringLiteral("href=\"mailto:%1?Subject=Velmorant\"").arg(AboutWindowController::contactAddress)));
    const QString infos = child<QTextBrowser>(form, "RichEdit")->toPlainText();
    EXPECT_TRUE(infos.contains(QStringLiteral("OpenSSL https://www.openssl.org")));
    EXPECT_TRUE(infos.contains(QStringLiteral("Have fun with Velmorant!")));
}

// Replaces the desktop's opener by a script that records what it was given.
class RecordingOpener
{
public:
    // Writes the script into the temporary folder, makes it executable and registers it as the
    // opener. From then on, links opened through ShellExecutor run the script.
    RecordingOpener()
    {
        QFile script(path());
        script.open(QIODevice::WriteOnly);
        // The script derives its output file from its own path ($0) and appends one line per call,
        // so several links opened in a row are all kept.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.out\"\n");
        // Closed before it is used: the content must be flushed, and Linux refuses to execute a
        // file that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ShellExecutor::setOpener(path());
    }
    // The opener is set through a static function and would outlast this object, so later tests
    // would be pointed at a script whose folder is gone.
    ~RecordingOpener() { ShellExecutor::setOpener(QStringLiteral("xdg-open")); }

    QString path() const { return folder.filePath(QStringLiteral("opener")); }
    // Before the first call of the script there is no output file; the empty list returned then
    // lets waitFor poll this function from the start.
    QStringList opened() const
    {
        QFile out(path() + QStringLiteral(".out"));
        if (!out.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(out.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir folder;
};

TEST_F(AboutWindowTest, WebAndMailLinksGoToTheOpenerAndNothingElseDoes)
{
    // Declared before the controller, so it is destroyed after it and the script stays registered
    // for as long as the window exists.
    RecordingOpener opener;
    AboutWindowController about(givenSystem());
    about.link({mainWindow});
    about.show();
    TFormAbout *form = about.getAboutForm();
    ASSERT_NE(form, nullptr);
    // These go through the same signal as the valid address. If one were passed on, it would turn
    // up as an extra line and break the exact comparison at the end.
    for (const char *ignored : {"javascript:alert(1)", "file:///etc/passwd", "#identifier", "/etc/passwd"})
        emit child<QLabel>(form, "LinkLabelHomepage")->linkActivated(QString::fromLatin1(ignored));
    emit child<QLabel>(form, "LinkLabelHomepage")->linkActivated(GlobalSettings::webSite);
    const QString mail = QStringLiteral("mailto:%1?Subject=Velmorant").arg(AboutWindowController::contactAddress);
    emit child<QLabel>(form, "LinkLabelEMail")->linkActivated(mail);
    emit child<QTextBrowser>(form, "RichEdit")->anchorClicked(QUrl(QStringLiteral("https://curl.se")));
    // The opener is a separate process, so its output appears some time after the signal.
    ASSERT_TRUE(waitFor([&] { return opener.opened().size() >= 3; }));
    QStringList opened = opener.opened();
    // The three processes may finish in any order, so both lists are sorted before they are
    // compared.
    opened.sort();
    QStringList expected{GlobalSettings::webSite, QStringLiteral("https://curl.se"), mail};
    expected.sort();
    EXPECT_EQ(opened, expected);
}

TEST_F(AboutWindowTest, EscapeAndAClickOnTheLogoCloseTheWindow)
{
    AboutWindowController about(givenSystem());
    about.link({mainWindow});
    about.show();
    ASSERT_NE(about.getAboutForm(), nullptr);
    child<QAction>(about.getAboutForm(), "ActionClose")->trigger();
    processReleases();
    EXPECT_EQ(about.getForm(), nullptr);

    // The same controller is shown again after its form was released, which also covers building a
    // second form.
    about.show();
    ASSERT_NE(about.getAboutForm(), nullptr);
    QTest::mouseClick(child<QLabel>(about.getAboutForm(), "LabelLogo"), Qt::LeftButton);
    processReleases();
    EXPECT_EQ(about.getForm(), nullptr);
}

TEST_F(AboutWindowTest, DoubleClickOnTheIconOpensTheSymbolsWindowThatGoesWithIt)
{
    // Set to true first, so that the false checked below shows a real change and not a starting
    // value.
    settings.getCommon()->setMailsRead(true);
    AboutWindowController about(givenSystem());
    about.link({mainWindow});
    about.show();
    TFormAbout *form = about.getAboutForm();
    ASSERT_NE(form, nullptr);
    QTest::mouseDClick(child<QLabel>(form, "Icon"), Qt::LeftButton);
    TFormSymbols *symbols = about.symbols().getSymbolsForm();
    ASSERT_NE(symbols, nullptr);
    EXPECT_TRUE(symbols->isVisible());
    EXPECT_EQ(symbols->getOwner(), form);
    EXPECT_FALSE(settings.getCommon()->getMailsRead());

    about.hide();
    // Releases are processed on every poll, since the symbols window goes away as a consequence of
    // the first window's end and may need a further round.
    EXPECT_TRUE(waitFor([&] {
        processReleases();
        return about.symbols().getForm() == nullptr;
    }));
}

TEST_F(AboutWindowTest, LinksOpenTheAboutAndSymbolsWindows)
{
    AboutWindowController about(givenSystem());
    about.link({mainWindow});
    // Calls through the interface, as a caller that knows nothing of the controller would.
    InformationLinks &links = about;
    links.showAbout();
    EXPECT_TRUE(about.isVisible());
    links.showSymbols();
    EXPECT_TRUE(about.symbols().isVisible());
}

// Kept out of line so that it has its own symbol and address; inlined, there might be no code
// range for the lookup to find.
__attribute__((noinline)) int knownFunctionForLookup(int value) { return value * 3 + 1; }

class SymbolsWindowTest : public AboutWindowTest
{
protected:
    SymbolsWindowTest() { about.link({mainWindow}); }

    // Shows the program information window first, because it becomes the owner of the symbols
    // window.
    TFormSymbols *openSymbols()
    {
        about.show();
        about.showSymbols();
        return about.symbols().getSymbolsForm();
    }

    // Returns the result labels in a fixed order with the address first; expected lists must
    // follow the same order.
    static QStringList fields(const TFormSymbols &form)
    {
        QStringList texts;
        for (const char *name :
             {"Address", "UnitName", "ProcedureName", "OffsetFromProcName", "LineNumber", "ModuleName"})
            texts << child<QLabel>(&form, name)->text();
        return texts;
    }

    // Built after the base fixture and destroyed before it, so the callbacks from givenSystem()
    // find the members they read.
    AboutWindowController about{givenSystem()};
};

TEST_F(SymbolsWindowTest, TheInitialAddressIsAFullWidthCodeAddressThatIsLookedUp)
{
    TFormSymbols *form = openSymbols();
    ASSERT_NE(form, nullptr);
    const QString initial = child<QLineEdit>(form, "EditAddress")->text();
    // Two hex digits per byte: 16 characters with 8-byte pointers.
    EXPECT_EQ(initial.size(), int(sizeof(void *) * 2)) << initial.toStdString();
    EXPECT_NE(initial, QString(initial.size(), QLatin1Char('0')));
    // Shown at once, without typing.
    EXPECT_EQ(child<QLabel>(form, "Address")->text(), initial);
    EXPECT_NE(child<QLabel>(form, "ModuleName")->text(), QStringLiteral("?"));
}

TEST_F(SymbolsWindowTest, TypingTheAddressOfAKnownFunctionNamesIt)
{
    TFormSymbols *form = openSymbols();
    ASSERT_NE(form, nullptr);
    // Four bytes past the entry is still inside the function, so the name must be found together
    // with the offset "00000004".
    const auto address = reinterpret_cast<quintptr>(&knownFunctionForLookup) + 4;
    // Typed without leading zeros, whereas the label shows the full width: a 12-digit input
    // appears with 16 digits in a 64-bit build.
    const QString typed = QString::number(address, 16);
    child<QLineEdit>(form, "EditAddress")->setText(typed);

    EXPECT_EQ(child<QLabel>(form, "Address")->text(), StackTrace::addressText(address));
    EXPECT_EQ(child<QLabel>(form, "Address")->text().size(), int(sizeof(void *) * 2));
    EXPECT_TRUE(child<QLabel>(form, "ProcedureName")->text().contains(QStringLiteral("knownFunctionForLookup")))
        << child<QLabel>(form, "ProcedureName")->text().toStdString();
    EXPECT_EQ(child<QLabel>(form, "OffsetFromProcName")->text(), QStringLiteral("00000004"));
    EXPECT_TRUE(child<QLabel>(form, "UnitName")->text().endsWith(QStringLiteral("AboutWindowTest.cpp")))
        << child<QLabel>(form, "UnitName")->text().toStdString();
    EXPECT_GT(child<QLabel>(form, "LineNumber")->text().toInt(), 0);
    EXPECT_TRUE(child<QLabel>(form, "ModuleName")->text().contains(QStringLiteral("about_window_tests")))
        << child<QLabel>(form, "ModuleName")->text().toStdString();
}

TEST_F(SymbolsWindowTest, TextsThatAreNoAddressShowAsTypedWithQuestionMarks)
{
    TFormSymbols *form = openSymbols();
    ASSERT_NE(form, nullptr);
    const QString unknown = QStringLiteral("?");
    // Markup, nothing, zero, and 17 hex digits, which is one more than a 64-bit address can hold.
    for (const QString &typed :
         {QStringLiteral("<b>zz</b>"), QString(), QStringLiteral("0"), QStringLiteral("12345678901234567")}) {
        child<QLineEdit>(form, "EditAddress")->setText(typed);
        EXPECT_EQ(fields(*form), (QStringList{typed, unknown, unknown, unknown, unknown, unknown}))
            << typed.toStdString();
    }
    // With automatic format detection the label would render the tags of the first text and not
    // show them as typed.
    EXPECT_EQ(child<QLabel>(form, "Address")->textFormat(), Qt::PlainText);
}

TEST_F(SymbolsWindowTest, EscapeClosesOnlyTheSymbolsWindow)
{
    TFormSymbols *form = openSymbols();
    ASSERT_NE(form, nullptr);
    child<QAction>(form, "ActionClose")->trigger();
    processReleases();
    EXPECT_EQ(about.symbols().getForm(), nullptr);
    // Closing the owned window must leave its owner open; the reverse direction is covered by the
    // double-click test.
    EXPECT_NE(about.getForm(), nullptr);
}

} // namespace
