#pragma once

#include <QColor>
#include <QDialog>
#include <QPointer>

#include <functional>

class QFont;
class QLabel;
class QLineEdit;

// The common base of the program's windows. A form driven by a controller
// lives only while it is shown: a hide by the program or by closing (not the
// window system's minimising) releases it, and its controller makes a fresh one
// next time. Every form is a top-level window of its own; the owner only places it.
class TBaseForm : public QDialog
{
    Q_OBJECT

public:
    explicit TBaseForm(QWidget *owner = nullptr);

    QWidget *getOwner() const { return owner; }
    // Centre the form over its owner (or the screen) when it is next shown.
    void setCenterWhenShown(bool value) { centerWhenShown = value; }
    // A normal window that does not lie inside its monitor is moved into the
    // monitor's work area, without resizing it.
    void makeFullyVisible();
    // Where such a window goes: its top-left unchanged when it lies inside the
    // monitor (right and bottom edges exclusive), else moved into the work area,
    // left and top winning for a window larger than it.
    static QPoint keepOnMonitor(const QRect &formBounds, const QRect &monitor, const QRect &workArea);

    // Set by the controller that drives the form (the form must then live on the
    // heap); a dialog its caller frees (the message box) keeps it off.
    void setReleaseOnHide(bool value) { releaseOnHide = value; }

    // Translates the texts of the form and its children once (their English
    // texts are the message ids, kept for retranslate) and the form's caption.
    static void translateForm(QWidget *form);
    // Translates them again from the kept ids after a language change.
    static void retranslate(QWidget *form);
    // How a translation error is handled (setting "TranslationError"): true =
    // as a program error. Asks the user while the setting is 0.
    static bool askTranslationError();
    // The same with the question for setting 0 asked by the prompt, which
    // returns 0 abort, 1 ignore, 2 all.
    static bool askTranslationError(const std::function<int(const QString &question)> &prompt);

    // Contrast threshold on R + G + B.
    static constexpr int ContrastThreshold = 384;
    // Black on light, white on dark.
    static QColor contrastColor(const QColor &color);
    // Moves the colour away from the middle: dark colours lighter, light ones
    // darker; what one channel cannot take is carried into the next.
    static QColor shiftColor(const QColor &color, int amount);

    // The width of the widest line (split at line feeds); -1 for no line.
    static int maxLineWidth(const QFont &font, const QString &text);
    // The height of the text word-wrapped to the width.
    static int textHeight(const QFont &font, const QString &text, int width);
    // The menu picture of the index scaled to the label (32 x 32 when the label
    // has no size yet); a negative index clears the picture.
    static void setImageFromList(QLabel *image, int index);
    // Shows or hides the characters of a password field.
    static void togglePasswordChar(QLineEdit *edit);
    // The password field's right button (named so), which shows or hides the characters.
    static QAction *addRevealButton(QLineEdit *edit, const QString &name);

signals:
    // The form was hidden by the program or closed; emitted before it is released.
    void formHidden();
    void formActivated();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void centerOnOwner();

    QPointer<QWidget> owner;
    bool centerWhenShown = false;
    bool releaseOnHide = false;
};
