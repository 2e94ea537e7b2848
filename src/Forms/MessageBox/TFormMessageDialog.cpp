/*
 * Builds the message box from its flags and text and ends with the code of the chosen button. The
 * constructor creates all three buttons; setUpButtons() then gives them captions and results from
 * the flags and hides the unused ones. setSize() has to follow, because the width depends on how
 * many buttons are left. Button clicks, Escape and the close box all finish through done(), which
 * sets the modal result.
 */
#include "Forms/MessageBox/TFormMessageDialog.h"

#include "Platform/Texts/Gettext.h"
#include "Settings/UiHooks.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using Gettext::_;
using Gettext::N_;
namespace Codes = MessageCodes;

namespace {

struct ButtonSpec
{
    const char *caption = nullptr; // nullptr: hidden
    int result = 0;
    // Escape answers with this button's result; a set without such a button ignores Escape.
    bool cancel = false;
};

// Buttons 1 (right) to 3 (left) of a button set.
struct ButtonSet
{
    ButtonSpec buttons[3];
};

// Entries run from right to left, so YesNoCancel reads Yes, No, Cancel on screen. N_ only marks a
// caption for translation; the lookup happens through _() in setUpButtons().
ButtonSet buttonSet(unsigned flags)
{
    switch (flags & Codes::ButtonMask) {
    case Codes::OkCancel: return {{{"&Cancel", Codes::ResultCancel, true}, {"&OK", Codes::ResultOk}, {}}};
    case Codes::AbortRetryIgnore:
    case Codes::CancelTryContinue:
        return {{{N_("Continue"), Codes::ResultIgnore},
                 {N_("Try Again"), Codes::ResultTryAgain},
                 {"&Cancel", Codes::ResultCancel, true}}};
    case Codes::YesNoCancel:
        return {{{"&Cancel", Codes::ResultCancel, true}, {"&No", Codes::ResultNo}, {"&Yes", Codes::ResultYes}}};
    // No entry is marked as cancel, so cancelCode stays 0 and Escape leaves the question open.
    case Codes::YesNo: return {{{"&No", Codes::ResultNo}, {"&Yes", Codes::ResultYes}, {}}};
    case Codes::RetryCancel: return {{{"&Cancel", Codes::ResultCancel, true}, {N_("Retry"), Codes::ResultRetry}, {}}};
    // The single OK button is also the cancel button, so Escape gives ResultOk here, while the
    // close box gives ResultCancel.
    default: return {{{"OK", Codes::ResultOk, true}, {}, {}}};
    }
}

// Numbers count from the right, as in ButtonSet; without a listed default flag the rightmost
// button is chosen.
int defaultButtonNumber(unsigned flags)
{
    switch (flags & Codes::DefaultButtonMask) {
    case Codes::DefaultButton2: return 2;
    case Codes::DefaultButton3: return 3;
    default: return 1;
    }
}

} // namespace

TFormMessageDialog::TFormMessageDialog(QWidget *owner, int imageIndex, unsigned flags, const QString &text)
    : TBaseForm(owner), flags(flags), text(text)
{
    setObjectName(QStringLiteral("FormMessageDialog"));
    // Only the window type bits are replaced; the hint flags the base form has set are kept.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    setWindowTitle(QGuiApplication::applicationDisplayName());

    auto *panelIcon = new QWidget(this);
    panelIcon->setObjectName(QStringLiteral("PanelIcon"));
    panelIcon->setFixedWidth(IconColumnWidth);
    image = new QLabel(panelIcon);
    image->setObjectName(QStringLiteral("Image"));
    image->setFixedSize(ImageSize, ImageSize);
    image->setAlignment(Qt::AlignCenter);
    auto *iconLayout = new QVBoxLayout(panelIcon);
    iconLayout->setContentsMargins(3, Margin, 3, Margin);
    iconLayout->addWidget(image);
    iconLayout->addStretch();

    auto *panelText = new QWidget(this);
    panelText->setObjectName(QStringLiteral("PanelText"));
    label = new QLabel(panelText);
    label->setObjectName(QStringLiteral("Label"));
    // Texts often carry server answers and mail fields: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *textLayout = new QVBoxLayout(panelText);
    textLayout->setContentsMargins(Margin, Margin, Margin, Margin);
    textLayout->addWidget(label);

    auto *panelButtons = new QWidget(this);
    panelButtons->setObjectName(QStringLiteral("PanelButtons"));
    auto *buttonLayout = new QHBoxLayout(panelButtons);
    buttonLayout->setContentsMargins(Margin, 4, Margin, 4);
    buttonLayout->setSpacing(Margin);
    buttonLayout->addStretch();
    // Added from Button3 to Button1 behind a stretch, which puts buttons[0] at the far right. A
    // hidden button takes no room in the layout, so the others stay packed to the right.
    for (int i = 2; i >= 0; --i) {
        buttons[i] = new QPushButton(panelButtons);
        buttons[i]->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        buttons[i]->setFixedSize(ButtonWidth, ButtonHeight);
        buttonLayout->addWidget(buttons[i]);
    }
    // Tab order left to right: Button3, Button2, Button1.
    setTabOrder(buttons[2], buttons[1]);
    setTabOrder(buttons[1], buttons[0]);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(panelIcon);
    top->addWidget(panelText, 1);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addLayout(top, 1);
    root->addWidget(panelButtons);

    // A negative index means no picture from the list; showStandardIcon() can still fill the label
    // later.
    if (imageIndex >= 0)
        setImageFromList(image, imageIndex);
    setCenterWhenShown(true);
    connect(this, &TBaseForm::formActivated, this, &TBaseForm::makeFullyVisible);
    setUpButtons();
    setSize();
}

QPushButton *TFormMessageDialog::button(int number) const
{
    return number >= 1 && number <= 3 ? buttons[number - 1] : nullptr;
}

// Asks isVisibleTo() and not isVisible(): setSize() counts before the dialog is shown, when
// isVisible() is false for every button.
int TFormMessageDialog::visibleButtonCount() const
{
    int count = 0;
    for (const QPushButton *b : buttons)
        count += b->isVisibleTo(this) ? 1 : 0;
    return count;
}

// Meant to run once, from the constructor: a second run would connect each click again.
void TFormMessageDialog::setUpButtons()
{
    const ButtonSet set = buttonSet(flags);
    const int defaultNumber = defaultButtonNumber(flags);
    for (int i = 0; i < 3; ++i) {
        const ButtonSpec &spec = set.buttons[i];
        QPushButton *b = buttons[i];
        if (!spec.caption) {
            b->setVisible(false);
            continue;
        }
        b->setText(_(spec.caption));
        // Copied for the lambda, because spec refers to a local table that is gone by the time of
        // a click.
        const int result = spec.result;
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        if (spec.cancel)
            cancelCode = result;
        // i counts from 0, button numbers from 1. If the flags name a hidden button, such as
        // number 3 with YesNo, the loop has already skipped it and defaultButton stays null.
        if (i + 1 == defaultNumber) {
            b->setDefault(true);
            defaultButton = b;
        }
    }
}

// Example: a text 200 wide and 16 high with two buttons. The text area is 8 + 200 + 8 = 216, the
// button row (75 + 8) * 2 = 166, so the width is 54 + 216 + 8 = 278. The text area height of 32 is
// below the picture's 8 + 48 + 8 = 64, so the height is 64 + 25 + 4 + 4 = 97.
void TFormMessageDialog::setSize()
{
    const int w = qMin(maxLineWidth(label->font(), text), MaxTextWidth);
    const int textAreaWidth = Margin + w + Margin;
    const int buttonRowWidth = (ButtonWidth + Margin) * visibleButtonCount();
    const int width = IconColumnWidth + qMax(textAreaWidth, buttonRowWidth) + Margin;
    label->setText(text);
    // Measured at the capped width w, so that the lines added by wrapping a wide text count
    // towards the height.
    const int h = textHeight(label->font(), text, w);
    const int textAreaHeight = Margin + h + Margin;
    const int minimumTextAreaHeight = Margin + ImageSize + Margin;
    // The two fours are the top and bottom margins of the button row set in the constructor.
    const int height = qMax(textAreaHeight, minimumTextAreaHeight) + ButtonHeight + 4 + 4;
    label->setMinimumWidth(w);
    setFixedSize(width, height);
}

void TFormMessageDialog::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // Enter answers with the default button, which has the focus to begin with.
    if (defaultButton)
        defaultButton->setFocus(Qt::OtherFocusReason);
}

void TFormMessageDialog::keyPressEvent(QKeyEvent *event)
{
    // The key is accepted even when no cancel button exists, so plain Escape does not reach the
    // base class and cannot close the dialog there.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Only a cancel button answers Escape.
        if (cancelCode != 0)
            done(cancelCode);
        event->accept();
        return;
    }
    TBaseForm::keyPressEvent(event);
}

// A dialog that is already hidden keeps the result it has; calling done() again would overwrite it
// with ResultCancel.
void TFormMessageDialog::closeEvent(QCloseEvent *event)
{
    // The close box answers "cancel" whatever the buttons are.
    if (isVisible())
        done(MessageCodes::ResultCancel);
    event->accept();
}

void TFormMessageDialog::showStandardIcon(QStyle::StandardPixmap picture)
{
    if (image)
        image->setPixmap(style()->standardIcon(picture).pixmap(image->size()));
}
