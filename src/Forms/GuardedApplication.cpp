/*
 * Runs Qt's event delivery inside deliverGuarded, with the normal notify as the callback.
 */
#include "Forms/GuardedApplication.h"

#include "Platform/Crash/CrashReport.h"

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    // The qualified call reaches the base class; an unqualified one would re-enter this override.
    return CrashReport::deliverGuarded(receiver, event, [&] { return QApplication::notify(receiver, event); });
}
