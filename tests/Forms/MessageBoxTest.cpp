/*
 * Checks the message dialog from its flag word to the code its caller gets. A ScriptedPresenter
 * plays the user: while it exists, its callback receives each dialog that is shown and has to
 * finish it. The flags choose the buttons, the default button and the picture; the dialog ends
 * with a modal result, which MessageController turns into the returned code. Size, plain text
 * display and the handling of stay-on-top windows are tested on their own.
 */
#include "Forms/Base/BaseController.h"
#include "Forms/FormHooks.h"
#include "ScriptedPresenter.h"
#include "Settings/UiHooks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace Codes = MessageCodes;

namespace {

// One flag word with all that is expected of its dialog: the buttons and the code returned for
// each way to leave.
struct FlagCase
{
    unsigned flags;
    QStringList captions; // Button1 (right) to Button3 (left); "" = hidden
    // Counted from 1 at the right, like the captions, so 2 means the second caption of the list.
    int defaultButton;
    int enterResult;
    int escapeResult; // 0: Escape leaves the dialog open
    int closeResult;
};

// GoogleTest finds this by argument type and names a failing case by its flags in hex instead of
// dumping the bytes of the struct.
void PrintTo(const FlagCase &c, std::ostream *os) { *os << "flags 0x" << std::hex << c.flags; }

class MessageBoxFlags : public ::testing::TestWithParam<FlagCase>
{};

// Shows one dialog, lets act operate it and returns the resulting code. The presenter lives only
// for this call, so answers of separate calls cannot mix. The -1 selects no picture by index,
// which leaves the picture to the icon flags.
int answer(unsigned flags, const std::function<void(TFormMessageDialog &)> &act)
{
    ScriptedPresenter presenter(act);
    return MessageController::show(QStringLiteral("Question?"), flags, -1);
}

// Each way to leave ends a dialog, so every case opens four: one to inspect the buttons and one
// each for Return, Escape and the close box.
TEST_P(MessageBoxFlags, ButtonsDefaultEscapeAndCloseBox)
{
    const FlagCase &c = GetParam();
    answer(c.flags, [&](TFormMessageDialog &dialog) {
        for (int number = 1; number <= 3; ++number) {
            QPushButton *button = dialog.button(number);
            const QString expected = c.captions.value(number - 1);
            // isVisibleTo asks whether the button would show together with the dialog, so the
            // answer does not depend on the dialog being on screen.
            EXPECT_EQ(button->isVisibleTo(&dialog), !expected.isEmpty()) << number;
            if (!expected.isEmpty()) {
                EXPECT_EQ(button->text(), expected) << number;
            }
            // Checked for hidden buttons as well, so exactly one of the three is the default.
            EXPECT_EQ(button->isDefault(), number == c.defaultButton) << number;
        }
        // The first run only looks at the buttons; its result is dropped.
        dialog.done(0);
    });

    EXPECT_EQ(answer(c.flags,
                     [](TFormMessageDialog &dialog) {
                         QApplication::setActiveWindow(&dialog);
                         // A QDialog answers Return by clicking its default button. OkCancel
                         // therefore gives cancel, and the same set with DefaultButton2 gives OK.
                         QTest::keyClick(&dialog, Qt::Key_Return);
                     }),
              c.enterResult);

    EXPECT_EQ(answer(c.flags,
                     [](TFormMessageDialog &dialog) {
                         QTest::keyClick(&dialog, Qt::Key_Escape);
                         // A dialog that ignored Escape must still be ended, or show would not
                         // return. Modal result 0 maps to code 0, which is what such cases expect.
                         if (dialog.isVisible())
                             dialog.done(0); // still open: Escape did nothing
                     }),
              c.escapeResult);

    // The close box gives cancel in every case, even for a lone OK button, where Escape gives OK.
    EXPECT_EQ(answer(c.flags, [](TFormMessageDialog &dialog) { dialog.close(); }), c.closeResult);
}

// Captions run from right to left. A default button flag changes only the Enter result:
// YesNoCancel gives cancel, but with DefaultButton3 the third caption, "&Yes", is the default and
// Enter gives yes. The abort and the try sets share their captions, yet "Continue" in the first
// answers with the ignore code, so codes cannot be told from captions.
INSTANTIATE_TEST_SUITE_P(
    AllButtonSets, MessageBoxFlags,
    ::testing::Values(
        FlagCase{Codes::Ok, {"OK", "", ""}, 1, Codes::ResultOk, Codes::ResultOk, Codes::ResultCancel},
        FlagCase{
            Codes::Ok | Codes::IconError, {"OK", "", ""}, 1, Codes::ResultOk, Codes::ResultOk, Codes::ResultCancel},
        FlagCase{
            Codes::OkCancel, {"&Cancel", "&OK", ""}, 1, Codes::ResultCancel, Codes::ResultCancel, Codes::ResultCancel},
        FlagCase{Codes::OkCancel | Codes::DefaultButton2,
                 {"&Cancel", "&OK", ""},
                 2,
                 Codes::ResultOk,
                 Codes::ResultCancel,
                 Codes::ResultCancel},
        FlagCase{Codes::AbortRetryIgnore,
                 {"Continue", "Try Again", "&Cancel"},
                 1,
                 Codes::ResultIgnore,
                 Codes::ResultCancel,
                 Codes::ResultCancel},
        FlagCase{Codes::CancelTryContinue | Codes::DefaultButton2,
                 {"Continue", "Try Again", "&Cancel"},
                 2,
                 Codes::ResultTryAgain,
                 Codes::ResultCancel,
                 Codes::ResultCancel},
        FlagCase{Codes::YesNoCancel,
                 {"&Cancel", "&No", "&Yes"},
                 1,
                 Codes::ResultCancel,
                 Codes::ResultCancel,
                 Codes::ResultCancel},
        FlagCase{Codes::YesNoCancel | Codes::DefaultButton3,
                 {"&Cancel", "&No", "&Yes"},
                 3,
                 Codes::ResultYes,
                 Codes::ResultCancel,
                 Codes::ResultCancel},
        // No cancel button: Escape does nothing, the close box still answers "cancel".
        FlagCase{Codes::YesNo, {"&No", "&Yes", ""}, 1, Codes::ResultNo, 0, Codes::ResultCancel},
        FlagCase{Codes::YesNo | Codes::DefaultButton2 | Codes::IconQuestion,
                 {"&No", "&Yes", ""},
                 2,
                 Codes::ResultYes,
                 0,
                 Codes::ResultCancel},
        FlagCase{Codes::RetryCancel,
                 {"&Cancel", "Retry", ""},
                 1,
                 Codes::ResultCancel,
                 Codes::ResultCancel,
                 Codes::ResultCancel},
        FlagCase{Codes::RetryCancel | Codes::DefaultButton2,
                 {"&Cancel", "Retry", ""},
                 2,
                 Codes::ResultRetry,
                 Codes::ResultCancel,
                 Codes::ResultCancel},
        // 0x300 counts as the first button; sets 7 to 15 are a plain OK.
        FlagCase{
            Codes::YesNo | Codes::DefaultButtonMask, {"&No", "&Yes", ""}, 1, Codes::ResultNo, 0, Codes::ResultCancel},
        FlagCase{0x07, {"OK", "", ""}, 1, Codes::ResultOk, Codes::ResultOk, Codes::ResultCancel},
        FlagCase{0x0F, {"OK", "", ""}, 1, Codes::ResultOk, Codes::ResultOk, Codes::ResultCancel}));

// Results 1 to 7 and 10 pass through unchanged. The gap at 8 and 9, the values 11 and 100, and a
// negative one give 0, so callers get no unknown code.
TEST(MessageBoxTest, ModalResultsOutsideTheMappingGiveZero)
{
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3},   {4, 4},  {5, 5},  {6, 6},
                                         {7, 7}, {8, 0}, {9, 0}, {10, 10}, {11, 0}, {-1, 0}, {100, 0}};
    for (const auto &[modal, code] : cases)
        EXPECT_EQ(MessageController::resultCode(modal), code) << modal;
}

// Message text may come from outside, so markup in it has to appear as typed.
TEST(MessageBoxTest, TextIsAlwaysPlainText)
{
    const QString hostile =
        QStringLiteral("<b>bold</b> <a href=\"http://x\">link</a> <img src=\"file:///etc/passwd\">");
    {
        ScriptedPresenter presenter([&](TFormMessageDialog &dialog) {
            auto *label = dialog.findChild<QLabel *>(QStringLiteral("Label"));
            ASSERT_NE(label, nullptr);
            // A QLabel left at its automatic format would recognise these tags and render them as
            // rich text.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_EQ(label->text(), hostile);
            EXPECT_FALSE(label->openExternalLinks());
            dialog.done(1);
        });
        EXPECT_EQ(MessageController::show(hostile, Codes::Ok, -1), Codes::ResultOk);
    }
    // Through the engine's way to the windows as well.
    FormHooks windows(nullptr);
    ScriptedPresenter presenter([&](TFormMessageDialog &dialog) {
        EXPECT_EQ(dialog.getText(), hostile);
        // The flags must reach the dialog unchanged on this way too, icon bits included.
        EXPECT_EQ(dialog.getFlags(), Codes::YesNo | Codes::IconWarning);
        // In a Yes/No set button 2 is "&Yes", the left one of the two, hence the yes code below.
        dialog.button(2)->click();
    });
    EXPECT_EQ(windows.showMessage(hostile, Codes::YesNo | Codes::IconWarning, 27), Codes::ResultYes);
    EXPECT_EQ(presenter.calls, 1);
}

// The width follows the wider of button row and text. "Hi" is narrower than even one button, so
// the first loop sees the button row alone.
TEST(MessageBoxTest, SizedToTheButtonsOrTheText)
{
    const int chrome = TFormMessageDialog::IconColumnWidth + 8;
    const int perButton = TFormMessageDialog::ButtonWidth + TFormMessageDialog::Margin;
    // The first pair is written out because the element type of the braced list is deduced from
    // it.
    for (const auto &[flags, buttons] : {std::pair{Codes::Ok, 1}, {Codes::YesNo, 2}, {Codes::YesNoCancel, 3}}) {
        TFormMessageDialog dialog(nullptr, -1, flags, QStringLiteral("Hi"));
        // Each button adds its own width and one margin: three buttons need the fixed part plus
        // three times perButton. The picture column counts even without a picture.
        EXPECT_EQ(dialog.width(), chrome + perButton * buttons) << flags;
    }
    const QString shortText = QStringLiteral("Short");
    // 300 times five characters make 1500, far more than fits on one line of the maximum width.
    const QString longText = QStringLiteral("word ").repeated(300);
    // Neither dialog is shown, so the size has to be settled by the constructor.
    TFormMessageDialog small(nullptr, 0, Codes::Ok, shortText);
    TFormMessageDialog large(nullptr, 0, Codes::Ok, longText);
    // A short text is never lower than the picture column.
    EXPECT_GE(small.height(), TFormMessageDialog::ImageSize + 2 * TFormMessageDialog::Margin);
    // A long line is wrapped at the maximum width, and the dialog grows downwards.
    EXPECT_EQ(large.width(), chrome + 2 * TFormMessageDialog::Margin + TFormMessageDialog::MaxTextWidth);
    EXPECT_GT(large.height(), small.height());
}

// A window that stays on top could cover the dialog, so the flag is taken away while the dialog is
// open and given back afterwards.
TEST(MessageBoxTest, StayOnTopWindowsAreNormalWhileTheDialogIsOpen)
{
    QWidget onTop;
    onTop.setWindowFlag(Qt::WindowStaysOnTopHint);
    onTop.show();
    // The native window exists only after show, and its flags are the ones read throughout this
    // test.
    ASSERT_TRUE(onTop.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    bool droppedWhileOpen = false;
    answer(Codes::Ok, [&](TFormMessageDialog &dialog) {
        // Read inside the callback, the only moment when the dialog is open.
        droppedWhileOpen = !(onTop.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        dialog.done(1);
    });
    EXPECT_TRUE(droppedWhileOpen);
    EXPECT_TRUE(onTop.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
}

// A picture comes from an index or from an icon flag; with neither, the label stays empty.
TEST(MessageBoxTest, PicturesOfTheIndexOrOfTheIconFlags)
{
    answer(Codes::Ok, [](TFormMessageDialog &dialog) {
        EXPECT_TRUE(dialog.findChild<QLabel *>(QStringLiteral("Image"))->pixmap().isNull());
        dialog.done(1);
    });
    // This one presenter serves both calls below, first with an index and no icon flag, then with
    // an icon flag and no index.
    ScriptedPresenter withIndex([](TFormMessageDialog &dialog) {
        EXPECT_FALSE(dialog.findChild<QLabel *>(QStringLiteral("Image"))->pixmap().isNull());
        dialog.done(1);
    });
    MessageController::show(QStringLiteral("x"), Codes::Ok, 27);
    MessageController::show(QStringLiteral("x"), Codes::Ok | Codes::IconError, -1);
    // The picture checks sit in the callback, so the count proves that they ran for both calls.
    EXPECT_EQ(withIndex.calls, 2);
}

} // namespace
