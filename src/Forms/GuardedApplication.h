#pragma once

#include <QApplication>

// The program's application object: an exception escaping an event handler is
// written to the crash report and the program goes on with the next event.
class GuardedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};
