/*
 * Picks a light or dark palette and applies it to the whole running application.
 * setAppropriateThemeMode() asks for the desktop's colour scheme, over D-Bus unless a reader was
 * set, and passes the answer to setSpecificThemeMode(), which maps it to a style name, applies the
 * matching palette and records the name. The reader and the recorded name are unguarded statics,
 * and the code works on widgets, so it belongs on the main thread.
 */
#include "Forms/Theme/DarkTheme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace DarkTheme {
namespace {

// The portal call blocks its caller, so a silent portal can hold up the window for this long, one
// second.
constexpr int portalTimeoutMs = 1000;

// While this is empty, darkModeIsEnabled() asks the portal itself.
ColorSchemeReader &reader()
{
    static ColorSchemeReader current;
    return current;
}

QString &styleInUse()
{
    static QString name;
    return name;
}

// The portal wraps the value in one or two variants, depending on its version.
std::optional<uint> unwrap(QVariant value)
{
    // Peels one layer per round: a variant holding a variant holding 1 takes two rounds and leaves
    // 1. A value that isn't a number then gives nullopt.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    return ok ? std::optional<uint>(scheme) : std::nullopt;
}

// Fusion, with check boxes and radio buttons framed so that they stand out of
// a dark window: Fusion draws their frame a shade darker than the window.
class ContrastStyle : public QProxyStyle
{
public:
    // The proxy takes ownership of the Fusion style.
    ContrastStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // Fusion draws first, so the frame below lands on top of its darker one.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        const bool indicator = element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton;
        // Lightness runs from 0 to 255: the dark palette's window (45, 45, 48) comes to about 46
        // and gets the frame, while a window of 128 or more keeps plain Fusion.
        if (!indicator || option->palette.color(QPalette::Window).lightness() >= 128)
            return;
        // The painter belongs to the caller, so pen, brush and render hint are put back at the
        // end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        QColor frame = option->palette.color(QPalette::WindowText);
        if (!(option->state & State_Enabled))
            frame = option->palette.color(QPalette::Disabled, QPalette::WindowText);
        painter->setPen(QPen(frame, 1));
        painter->setBrush(Qt::NoBrush);
        // A pen is centred on its path, so half a pixel inwards keeps the line inside: a 16 pixel
        // box becomes 0.5 to 15.5, and the stroke covers exactly 0 to 16.
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (element == PE_IndicatorRadioButton)
            painter->drawEllipse(box);
        else
            painter->drawRoundedRect(box, 1, 1);
        painter->restore();
    }
};

void applyPalette(const QPalette &palette)
{
    // Once the style is in place, switching themes changes the palette alone; QApplication owns
    // the style and deletes the one it replaces.
    if (!dynamic_cast<ContrastStyle *>(QApplication::style()))
        QApplication::setStyle(new ContrastStyle);
    QApplication::setPalette(palette);
    // Qt passes the change on only once the event loop runs; every window
    // that exists follows now (a repeated change resolves to the same palette).
    QEvent change(QEvent::ApplicationPaletteChange);
    for (QWidget *widget : QApplication::allWidgets())
        QCoreApplication::sendEvent(widget, &change);
}

} // namespace

// Gives nullopt without a session bus, on an error or timeout, and on an empty or non-numeric
// answer.
std::optional<uint> readPortalColorScheme()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    const QDBusMessage answer = bus.call(call, QDBus::Block, portalTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return std::nullopt;
    return unwrap(answer.arguments().first());
}

void setColorSchemeReader(ColorSchemeReader value) { reader() = std::move(value); }

bool darkModeIsEnabled()
{
    const std::optional<uint> scheme = reader() ? reader()() : readPortalColorScheme();
    // In the portal's setting 1 means prefer dark, 2 prefer light and 0 no preference, so
    // everything but 1, a failed read included, counts as light.
    return scheme && *scheme == 1;
}

QPalette lightPalette()
{
    // The style is created just to read its palette, which is returned by value and outlives it.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion ? fusion->standardPalette() : QPalette();
}

QPalette darkPalette()
{
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 30);
    const QColor text(230, 230, 230);
    // On the base colour this grey reaches about 4.2:1, while the placeholder's 150 reaches about
    // 5.6:1 there and 4.7:1 on the window colour.
    const QColor disabledText(128, 128, 128);
    // Text on each background at least 4.5:1: placeholders lighter than
    // disabled text, the selection dark enough for white text.
    const QColor placeholderText(150, 150, 150);
    // White on this blue comes to about 5.9:1.
    const QColor highlight(30, 100, 180);
    QPalette palette;
    // Without a colour group setColor() fills the active, inactive and disabled groups alike, so
    // the disabled colours must be set last or they would be overwritten.
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, placeholderText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Light, QColor(70, 70, 74));
    palette.setColor(QPalette::Midlight, QColor(60, 60, 64));
    palette.setColor(QPalette::Mid, QColor(40, 40, 43));
    palette.setColor(QPalette::Dark, QColor(20, 20, 22));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Link, QColor(86, 156, 214));
    palette.setColor(QPalette::LinkVisited, QColor(160, 120, 220));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    return palette;
}

// The flag merely chooses between the two names; the name decides the palette, so a light style
// may be given for dark mode. An unknown name leaves both the palette and the recorded name as
// they were.
void setSpecificThemeMode(bool dark, const QString &darkStyle, const QString &lightStyle)
{
    const QString name = dark ? darkStyle : lightStyle;
    if (name == darkStyleName)
        applyPalette(darkPalette());
    else if (name == lightStyleName)
        applyPalette(lightPalette());
    else
        return;
    styleInUse() = name;
}

void setAppropriateThemeMode(const QString &darkStyle, const QString &lightStyle)
{
    setSpecificThemeMode(darkModeIsEnabled(), darkStyle, lightStyle);
}

// Empty until a known style has been applied.
QString currentStyleName() { return styleInUse(); }

} // namespace DarkTheme
