/*
 * Clicks links in the preview and records what would be started, with a scripted answer to the
 * question and a fake user interface instead of real programs. A target that is not allowed ends
 * before the question; an allowed one is started only after Yes.
 */
#include "PreviewTestSupport.h"

#include "../ScriptedPresenter.h"
#include "Settings/GlobalSettings.h"
#include "support/FakeUi.h"

#include <QPushButton>

namespace {

// Presses the dialog's button with this caption (without its accelerator).
void press(TFormMessageDialog &dialog, const QString &caption)
{
    // Buttons are numbered from 1. Dropping the '&' lets a caption such as "&Yes" match "Yes".
    for (int number = 1; number <= dialog.visibleButtonCount(); ++number) {
        QPushButton *button = dialog.button(number);
        if (button && button->text().remove(QLatin1Char('&')) == caption) {
            button->click();
            return;
        }
    }
    // Records the failure without stopping the test.
    ADD_FAILURE() << "no button " << caption.toStdString();
}

} // namespace

TEST_F(PreviewFixture, LinksOpenOnlyAllowedTargetsAfterTheQuestion)
{
    QList<QStringList> opened;
    QStringList errorTexts;
    FakeUi ui; // the windows start programs through the settings' user interface
    GlobalSettings settings(ui, false);
    ui.onStart = [&](const QString &program, const QStringList &arguments, const QString &errorText) {
        opened.append(QStringList{program} + arguments);
        errorTexts.append(errorText);
    };
    QString asked;
    // The presenter reads this by reference when the dialog appears, so assigning it between two
    // clicks changes the button pressed.
    QString answer = QStringLiteral("No");
    ScriptedPresenter presenter([&](TFormMessageDialog &dialog) {
        asked = dialog.getText();
        press(dialog, answer);
    });

    // None of these schemes may reach the dialog or start a program.
    for (const char *refused : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.invalid/x"})
        preview.linkClicked(QUrl(QString::fromLatin1(refused)));
    EXPECT_EQ(presenter.calls, 0) << "a refused target is not even asked about";
    EXPECT_TRUE(opened.isEmpty());

    const QUrl target(QStringLiteral("https://example.invalid/a?b=c"));
    preview.linkClicked(target);
    EXPECT_EQ(presenter.calls, 1);
    EXPECT_EQ(asked, QStringLiteral("Do you really want to open the following URL?\n\nhttps://example.invalid/a?b=c"));
    EXPECT_TRUE(opened.isEmpty()) << "No keeps it closed";

    // The same target again, so only the answer differs from the click before.
    answer = QStringLiteral("Yes");
    preview.linkClicked(target);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], (QStringList{QStringLiteral("xdg-open"), QStringLiteral("https://example.invalid/a?b=c")}));
    EXPECT_EQ(errorTexts[0], QStringLiteral("Cannot open URL!"));
}
