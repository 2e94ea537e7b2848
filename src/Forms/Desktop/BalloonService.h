#pragma once

#include <QImage>
#include <QString>

#include <functional>

// Balloon tips for the tray icon. A new balloon replaces the one shown before;
// a click on it runs the click handler on the main thread.
class BalloonService
{
public:
    using ClickHandler = std::function<void()>;

    virtual ~BalloonService() = default;
    // Texts are plain: whatever the service needs escaped, it escapes. Lines
    // of the text are separated by "\n". False when it could not be shown.
    virtual bool showBalloon(const QString &title, const QString &text, const QImage &icon) = 0;
    virtual void hideBalloon() = 0;
    virtual void setClickHandler(ClickHandler handler) = 0;
};
