/*
 * Places windows, turns Qt's show, hide and activation events into the form's own behaviour and
 * signals, and offers static helpers for translation, colours, text sizes and password fields. The
 * two flags steer the events: showEvent uses up the centring flag, while hideEvent reads the
 * release flag after formHidden has gone out. Both translation entry points run one checked pass,
 * which throws when texts failed and askTranslationError decides for a program error. That
 * decision comes from the common settings or, while they hold 0, from a message box whose answer
 * may be stored there.
 */
#include "Forms/Base/TBaseForm.h"

#include "Forms/Base/FormTranslation.h"
#include "Forms/ModalDialog.h"
#include "Forms/Pictures/Pictures.h"
#include "Platform/Texts/Gettext.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"

#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>

#include <stdexcept>

using Gettext::_;

// QDialog gets no parent, so Qt does not delete the form with its owner; the QPointer turns null
// if the owner goes first.
TBaseForm::TBaseForm(QWidget *owner) : QDialog(nullptr), owner(owner)
{
    // A window of its own (with its own task-bar entry), not a dialog of another.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
}

void TBaseForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising, and
    // must not move the form. Clearing the flag makes the centring happen once per request.
    if (centerWhenShown && !event->spontaneous()) {
        centerWhenShown = false;
        centerOnOwner();
    }
}

void TBaseForm::centerOnOwner()
{
    QRect area;
    // A hidden owner has no useful place on screen, so the screen's work area stands in; with no
    // screen either, the area stays empty and the form is not moved.
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    const QSize size = frameGeometry().size();
    move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

void TBaseForm::makeFullyVisible()
{
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QScreen *monitor = screen();
    if (!monitor)
        return;
    const QRect bounds = frameGeometry();
    const QPoint target = keepOnMonitor(bounds, monitor->geometry(), monitor->availableGeometry());
    if (target != bounds.topLeft())
        move(target);
}

QPoint TBaseForm::keepOnMonitor(const QRect &formBounds, const QRect &monitor, const QRect &workArea)
{
    const int left = formBounds.x(), top = formBounds.y();
    // QRect::right() would be one less than x + width, so the edges are added up by hand. A form
    // 1920 wide at x 0 on a 1920 wide monitor gets right 1920, which is not below 1920, and so
    // counts as not inside.
    const int right = left + formBounds.width(), bottom = top + formBounds.height();
    const int monitorRight = monitor.x() + monitor.width(), monitorBottom = monitor.y() + monitor.height();
    const bool inside = left >= monitor.x() && top >= monitor.y() && left < monitorRight && top < monitorBottom
                        && right >= monitor.x() && right < monitorRight && bottom >= monitor.y()
                        && bottom < monitorBottom;
    if (inside)
        return formBounds.topLeft();
    const int workRight = workArea.x() + workArea.width(), workBottom = workArea.y() + workArea.height();
    int x = left, y = top;
    // The far edge is corrected before the near one, so the near one has the last word. With a
    // work area from 0 to 1000 and a form 1200 wide at 0, x becomes -200 and then 0 again.
    if (right > workRight)
        x -= right - workRight;
    if (x < workArea.x())
        x = workArea.x();
    if (bottom > workBottom)
        y -= bottom - workBottom;
    if (y < workArea.y())
        y = workArea.y();
    return QPoint(x, y);
}

void TBaseForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Minimising hides spontaneously: the form stays.
    if (event->spontaneous())
        return;
    // Listeners hear of the hide while the form still exists. deleteLater waits for the event
    // loop, because this object is still handling its own event.
    emit formHidden();
    if (releaseOnHide)
        deleteLater();
}

void TBaseForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The event arrives on losing activation as well; the second test lets only the gain through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        emit formActivated();
}

namespace {

// Runs one translation pass under the "TranslationError" rule.
void translateChecked(QWidget *form)
{
    // The pass runs first, so the user is asked only after a text has really failed.
    const bool failed = !FormTranslation::translate(form);
    if (failed && TBaseForm::askTranslationError())
        throw std::runtime_error("translation of a window failed");
}

// Abort, Ignore and All; closing the box counts as Abort.
int askWithButtons(const QString &question)
{
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), question,
                    QMessageBox::Abort | QMessageBox::Ignore | QMessageBox::YesToAll);
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(QMessageBox::Abort);
    switch (ModalDialog::exec(box)) {
    case QMessageBox::Ignore: return 1;
    case QMessageBox::YesToAll: return 2;
    default: return 0;
    }
}

} // namespace

void TBaseForm::translateForm(QWidget *form)
{
    if (!form)
        return;
    translateChecked(form);
}

void TBaseForm::retranslate(QWidget *form)
{
    if (!form)
        return;
    translateChecked(form);
}

bool TBaseForm::askTranslationError() { return askTranslationError(askWithButtons); }

bool TBaseForm::askTranslationError(const std::function<int(const QString &question)> &prompt)
{
    // Without settings the value counts as 0: the user is asked each time and the answer is not
    // kept.
    SettingsCommon *common = GlobalSettings::instance ? GlobalSettings::instance->getCommon() : nullptr;
    const qint32 setting = common ? common->getTranslationError() : 0;
    if (setting == 2)
        return true;
    if (setting != 0)
        return false;
    const QString question =
        _("An translation error occured. In the future do you want to ignore all these errors without any message "
          "or do you want to handle them always as program errors? Choose Abort when unsure.");
    const int answer = prompt(question);
    if (answer == 1) {
        if (common)
            common->setTranslationError(1);
        return false;
    }
    // Abort (0) also returns true but stores nothing, so the next failure asks again.
    if (answer == 2 && common)
        common->setTranslationError(2);
    return true;
}

QColor TBaseForm::contrastColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    // The sum must exceed the threshold: 128, 128, 128 gives 384 and so white, 129, 128, 128 gives
    // black.
    return rgb.red() + rgb.green() + rgb.blue() > ContrastThreshold ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

QColor TBaseForm::shiftColor(const QColor &color, int amount)
{
    const QColor rgb = color.toRgb();
    int channels[3] = {rgb.red(), rgb.green(), rgb.blue()};
    const bool lighten = channels[0] + channels[1] + channels[2] <= ContrastThreshold;
    int carry = 0;
    // The carry is a running total. Shifting 250, 50, 20 by 20 (sum 320, so lighter) takes red to
    // 270, cut to 255 with carry 15; green and blue then move by 35 to 85 and 55.
    for (int &channel : channels) {
        const int step = amount + carry;
        channel = lighten ? channel + step : channel - step;
        if (channel > 255) {
            carry += channel - 255;
            channel = 255;
        } else if (channel < 0) {
            carry += -channel;
            channel = 0;
        }
    }
    return QColor(channels[0], channels[1], channels[2]);
}

int TBaseForm::maxLineWidth(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    int widest = -1;
    if (text.isEmpty())
        return -1;
    for (const QString &line : text.split(u'\n'))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    return widest;
}

int TBaseForm::textHeight(const QFont &font, const QString &text, int width)
{
    const QFontMetrics metrics(font);
    // The huge height keeps long text from being limited by the rectangle, and a width of 0 or
    // less is taken as 1.
    return metrics.boundingRect(QRect(0, 0, qMax(width, 1), 1 << 20), Qt::TextWordWrap | Qt::TextExpandTabs, text)
        .height();
}

void TBaseForm::setImageFromList(QLabel *image, int index)
{
    if (!image)
        return;
    const QIcon icon = index >= 0 ? Pictures::menu(index) : QIcon();
    if (icon.isNull()) {
        image->clear();
        return;
    }
    QSize size = image->size();
    if (size.width() <= 0 || size.height() <= 0)
        size = QSize(32, 32);
    image->setPixmap(icon.pixmap(size));
}

QAction *TBaseForm::addRevealButton(QLineEdit *edit, const QString &name)
{
    QAction *reveal = edit->addAction(Pictures::revealPassword(), QLineEdit::TrailingPosition);
    reveal->setObjectName(name);
    QObject::connect(reveal, &QAction::triggered, edit, [edit] { togglePasswordChar(edit); });
    return reveal;
}

void TBaseForm::togglePasswordChar(QLineEdit *edit)
{
    if (!edit)
        return;
    // Any mode other than Normal, not just Password, switches to Normal first.
    edit->setEchoMode(edit->echoMode() == QLineEdit::Normal ? QLineEdit::Password : QLineEdit::Normal);
}
