#include "Forms/Pictures/Pictures.h"

#include <array>

namespace Pictures {

namespace {

// The desktop's icon theme speaks first for the generic menu pictures; our own
// drawing stands in where the theme has none (or there is no theme at all).
constexpr std::array<const char *, MenuCount> MenuThemeNames = {
#include "Forms/Pictures/MenuThemeNames.inc"
};

QIcon bundled(const QString &name) { return QIcon(QStringLiteral(":/pictures/%1.svg").arg(name)); }

} // namespace

QIcon menu(int index)
{
    if (index < 0 || index >= MenuCount)
        return {};
    const QIcon fallback = bundled(QStringLiteral("menu-%1").arg(index, 2, 10, QLatin1Char('0')));
    return QIcon::fromTheme(QString::fromLatin1(MenuThemeNames[size_t(index)]), fallback);
}

QIcon trayStatic(int index)
{
    static const char *const names[TrayStaticCount] = {"tray-normal", "tray-querying", "tray-error"};
    if (index < 0 || index >= TrayStaticCount)
        return {};
    return bundled(QString::fromLatin1(names[index]));
}

QIcon trayAnimation(int frame)
{
    // Seven pictures played forward and back: frames 8 to 11 repeat 4 to 1.
    static const int pictures[TrayAnimationCount] = {0, 1, 2, 3, 4, 5, 6, 6, 4, 3, 2, 1};
    if (frame < 0 || frame >= TrayAnimationCount)
        return {};
    return newMailPicture(pictures[frame]);
}

QIcon newMailPicture(int picture)
{
    if (picture < 0 || picture >= NewMailPictureCount)
        return {};
    return bundled(QStringLiteral("tray-newmail-%1").arg(picture));
}

QIcon program() { return bundled(QStringLiteral("program")); }

QIcon revealPassword()
{
    return QIcon::fromTheme(QStringLiteral("view-reveal-symbolic"), bundled(QStringLiteral("reveal-password")));
}

} // namespace Pictures
