/*
 * Checks what the windows have in common: colour arithmetic, password fields, list images, text
 * measuring, translation of captions, and when a form is released. The static helpers of TBaseForm
 * are called directly with tables or single values, while translation is tested on a small window
 * driven by its own controller and on a bare widget. The chosen language outlives a test, so the
 * tests that switch to German go back to English before they end.
 */
#include "Forms/Base/BaseController.h"
#include "Forms/Base/FormTranslation.h"
#include "Forms/AddNewServer/TFormNew.h"
#include "Forms/Base/TBaseForm.h"
#include "Forms/Configuration/TFormConfiguration.h"
#include "Forms/EditServer/TFormEdit.h"
#include "Forms/Password/TFormPassword.h"
#include "Forms/Pictures/Pictures.h"
#include "Settings/GlobalSettings.h"
#include "Settings/LanguageSelection.h"
#include "TestController.h"
#include "support/XdgFixture.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct ColorCase
{
    QColor color;
    int amount;
    QColor expected;
};

// Dark colours get lighter and bright ones darker: 200, 100, 84 adds up to 384 and goes up by 16,
// while 85 in the last channel makes 385 and goes down. What one channel cannot take is passed to
// the others: 250, 10, 10 becomes 266, 26, 26, and the 11 above 255 turn the others into 37.
// Likewise 5 - 16 falls 11 short, so 250 ends at 234 - 11 = 223.
TEST(TBaseFormTest, ShiftColorTable)
{
    const ColorCase cases[] = {
        {QColor(255, 255, 255), 64, QColor(191, 191, 191)}, {QColor(255, 255, 255), 16, QColor(239, 239, 239)},
        {QColor(191, 191, 191), 16, QColor(175, 175, 175)}, {QColor(0, 0, 0), 64, QColor(64, 64, 64)},
        {QColor(250, 10, 10), 16, QColor(255, 37, 37)},     {QColor(5, 250, 250), 16, QColor(0, 223, 223)},
        {QColor(200, 100, 84), 16, QColor(216, 116, 100)},  {QColor(200, 100, 85), 16, QColor(184, 84, 69)},
        {QColor(0, 0, 0), 300, QColor(255, 255, 255)},      {QColor(255, 255, 255), 300, QColor(0, 0, 0)},
    };
    for (const ColorCase &c : cases)
        EXPECT_EQ(TBaseForm::shiftColor(c.color, c.amount), c.expected)
            << c.color.name().toStdString() << " by " << c.amount;
}

// One step in a single channel tips the choice from white to black, at the same sums of 384 and
// 385 as in the table above.
TEST(TBaseFormTest, ContrastColorAtTheThreshold)
{
    EXPECT_EQ(TBaseForm::contrastColor(QColor(128, 128, 128)), QColor(255, 255, 255));
    EXPECT_EQ(TBaseForm::contrastColor(QColor(129, 128, 128)), QColor(0, 0, 0));
    EXPECT_EQ(TBaseForm::contrastColor(QColor(255, 255, 255)), QColor(0, 0, 0));
    EXPECT_EQ(TBaseForm::contrastColor(QColor(0, 0, 0)), QColor(255, 255, 255));
}

TEST(TBaseFormTest, TogglePasswordCharTwiceRestoresTheField)
{
    QLineEdit edit;
    TBaseForm::togglePasswordChar(&edit);
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    TBaseForm::togglePasswordChar(&edit);
    EXPECT_EQ(edit.echoMode(), QLineEdit::Normal);
    // A null field must be ignored; the test passes here by not crashing.
    TBaseForm::togglePasswordChar(nullptr);
}

// Every password field of the windows has the same eye on its right, and one
// click shows the characters, the next hides them again.
TEST(TBaseFormTest, EveryPasswordFieldRevealsWithTheSameEye)
{
    XdgFixture xdg;
    GlobalSettings settings(false);
    struct Field
    {
        const char *window;
        std::function<QWidget *()> create;
        const char *edit;
        const char *button;
    };
    // The last two strings are object names looked up with findChild(), so renaming a widget or
    // its action means changing this table too.
    const Field fields[] = {
        {"account editor", [] { return new TFormEdit(); }, "ButtonedEditPassword", "ButtonedEditPasswordRightButton"},
        {"password prompt", [] { return new TFormPassword(); }, "ButtonedEditPassword",
         "ButtonedEditPasswordRightButton"},
        {"wizard", [] { return new TFormNew(nullptr); }, "Password", "PasswordRightButton"},
        {"settings", [] { return new TFormConfiguration(); }, "ProxyPassword", "ProxyPasswordRightButton"},
        {"settings", [] { return new TFormConfiguration(); }, "SocksPassword", "SocksPasswordRightButton"},
    };
    // QIcon has no comparison operator, so both icons are drawn at 16 by 16 and compared pixel by
    // pixel.
    const QImage eye = Pictures::revealPassword().pixmap(16, 16).toImage();
    for (const Field &field : fields) {
        std::unique_ptr<QWidget> window(field.create());
        auto *edit = window->findChild<QLineEdit *>(QString::fromLatin1(field.edit));
        auto *button = window->findChild<QAction *>(QString::fromLatin1(field.button));
        ASSERT_TRUE(edit && button) << field.window << " " << field.edit;
        EXPECT_EQ(button->icon().pixmap(16, 16).toImage(), eye) << field.window;
        // The starting mode matters: from a field that already showed its characters, the two
        // triggers below would run the other way round.
        ASSERT_EQ(edit->echoMode(), QLineEdit::Password) << field.window;
        button->trigger();
        EXPECT_EQ(edit->echoMode(), QLineEdit::Normal) << field.window;
        button->trigger();
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << field.window;
    }
}

// A label without a size gets a 32 by 32 image, one with a size gets an image to fit, and index -1
// takes the image away.
TEST(TBaseFormTest, ImageFromListSizesAndClears)
{
    QLabel image;
    image.resize(0, 0);
    TBaseForm::setImageFromList(&image, 27);
    ASSERT_FALSE(image.pixmap().isNull());
    // The device-independent size keeps the check valid on a scaled screen, where the pixmap holds
    // more pixels.
    EXPECT_EQ(image.pixmap().deviceIndependentSize().toSize(), QSize(32, 32));
    TBaseForm::setImageFromList(&image, -1);
    EXPECT_TRUE(image.pixmap().isNull());
    image.resize(48, 48);
    TBaseForm::setImageFromList(&image, 3);
    EXPECT_EQ(image.pixmap().deviceIndependentSize().toSize(), QSize(48, 48));
}

TEST(TBaseFormTest, MeasuringText)
{
    const QFont font;
    // Empty text gives -1, not 0, so callers have to expect a negative width.
    EXPECT_EQ(TBaseForm::maxLineWidth(font, QString()), -1);
    const int shortLine = TBaseForm::maxLineWidth(font, QStringLiteral("ab"));
    const int longLine = TBaseForm::maxLineWidth(font, QStringLiteral("abcdefgh"));
    EXPECT_GT(longLine, shortLine);
    EXPECT_EQ(TBaseForm::maxLineWidth(font, QStringLiteral("ab\nabcdefgh\nab")), longLine);
    const int oneLine = TBaseForm::textHeight(font, QStringLiteral("word"), 500);
    // Twice the width of "ab" is too narrow for six words, so the text must wrap and grow taller.
    EXPECT_GT(TBaseForm::textHeight(font, QStringLiteral("word word word word word word"), shortLine * 2), oneLine);
}

// A window with a caption, a button, a tool tip, a combo box and a field the
// user types into; the built-in German catalogue translates the button.
class CaptionController : public BaseController
{
protected:
    void createForm() override
    {
        // A form that already exists is kept, so a repeated call neither leaks it nor replaces it.
        if (getForm())
            return;
        auto *form = new TBaseForm;
        form->setWindowTitle(QStringLiteral("Retry"));
        auto *layout = new QVBoxLayout(form);
        auto *button = new QPushButton(QStringLiteral("&Cancel"), form);
        button->setObjectName(QStringLiteral("ButtonCancel"));
        button->setToolTip(QStringLiteral("Continue"));
        // This text has no translation and must come through unchanged; the test later overwrites
        // it to play the part of the running program.
        auto *label = new QLabel(QStringLiteral("Not a message id"), form);
        label->setObjectName(QStringLiteral("Label"));
        auto *edit = new QLineEdit(QStringLiteral("&Yes"), form);
        edit->setObjectName(QStringLiteral("Edit"));
        auto *combo = new QComboBox(form);
        combo->setObjectName(QStringLiteral("Combo"));
        combo->addItems({QStringLiteral("&No"), QStringLiteral("OK")});
        layout->addWidget(button);
        layout->addWidget(label);
        layout->addWidget(edit);
        layout->addWidget(combo);
        setForm(form);
    }
};

TEST(TBaseFormTest, FormsAreTranslatedWhenShownAndRetranslatedAfterALanguageChange)
{
    // The folder stays empty, so no catalogue file can stand in for the built-in one.
    QTemporaryDir noFiles;
    LanguageSelection::useLanguage(QStringLiteral("de"), noFiles.path());
    CaptionController controller;
    // Nothing asks for a translation explicitly: showing the form has to do it, which is why the
    // language is set first.
    controller.show();
    TBaseForm *form = controller.getForm();
    auto *button = form->findChild<QPushButton *>(QStringLiteral("ButtonCancel"));
    auto *label = form->findChild<QLabel *>(QStringLiteral("Label"));
    auto *edit = form->findChild<QLineEdit *>(QStringLiteral("Edit"));
    auto *combo = form->findChild<QComboBox *>(QStringLiteral("Combo"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Wiederholen"));
    EXPECT_EQ(button->text(), QStringLiteral("&Abbrechen"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Weiter"));
    EXPECT_EQ(label->text(), QStringLiteral("Not a message id"));
    EXPECT_EQ(edit->text(), QStringLiteral("&Yes")) << "what the user typed is never translated";
    EXPECT_EQ(combo->itemText(0), QStringLiteral("&Nein"));

    // The program writes a new text; a language change must not bring back the old one.
    label->setText(QStringLiteral("OK"));
    LanguageSelection::useLanguage(QStringLiteral("en"), noFiles.path());
    BaseController::retranslateAll();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Retry"));
    EXPECT_EQ(button->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Continue"));
    EXPECT_EQ(label->text(), QStringLiteral("OK"));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("&No"));

    // The second switch to German proves that the captions can still be looked up after a full
    // round trip.
    LanguageSelection::useLanguage(QStringLiteral("de"), noFiles.path());
    BaseController::retranslateAll();
    EXPECT_EQ(button->text(), QStringLiteral("&Abbrechen"));
    EXPECT_EQ(label->text(), QStringLiteral("OK"));
    LanguageSelection::useLanguage(QStringLiteral("en"), noFiles.path());
    // Hiding makes a form with a controller release itself, and processReleases() lets that finish
    // within the test. The widget pointers taken above must not be used after this.
    controller.hide();
    processReleases();
}

// Column captions live in the tree's header item and not in child widgets, so they need handling
// of their own. The form here has no controller and is never shown; translate() is called on it
// directly.
TEST(TBaseFormTest, TreeWidgetColumnCaptionsAreTranslatedBothWays)
{
    QTemporaryDir noFiles;
    QWidget form;
    auto *tree = new QTreeWidget(&form);
    tree->setHeaderLabels({QStringLiteral("Subject"), QStringLiteral("Not a message id"), QString()});
    LanguageSelection::useLanguage(QStringLiteral("de"), noFiles.path());
    FormTranslation::translate(&form);
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Betreff"));
    EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("Not a message id"));
    EXPECT_EQ(tree->headerItem()->text(2), QString());

    LanguageSelection::useLanguage(QStringLiteral("en"), noFiles.path());
    // The header now reads "Betreff", so going back to "Subject" needs the original caption and
    // not the text on display.
    FormTranslation::translate(&form);
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Subject"));
}

TEST(TBaseFormTest, TranslationErrorSetting)
{
    // Without settings the prompt decides: abort and all mean "program error".
    for (const auto &[answer, expected] : {std::pair{0, true}, {1, false}, {2, true}}) {
        // The init-capture copies the answer because a structured binding cannot be captured by
        // name before C++20.
        const auto prompt = [answer = answer](const QString &question) {
            EXPECT_TRUE(question.startsWith(QStringLiteral("An translation error occured.")));
            return answer;
        };
        EXPECT_EQ(TBaseForm::askTranslationError(prompt), expected) << answer;
    }
}

} // namespace

namespace {

// Only a form driven by a controller releases itself: a dialog on the stack
// that its caller hides lives on.
TEST(TBaseFormTest, FormWithoutControllerIsNotReleasedOnHide)
{
    // QPointer turns null when the form is destroyed, which makes an unwanted release visible
    // after processReleases().
    QPointer<TBaseForm> form = new TBaseForm;
    form->show();
    form->hide();
    processReleases();
    ASSERT_NE(form, nullptr);
    // Nothing else owns the form, so the test deletes it.
    delete form.data();
}

} // namespace
