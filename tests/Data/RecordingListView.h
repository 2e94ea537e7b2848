/*
 * Turns view calls into lines such as "redraw 2-5", which a test takes and compares in order.
 */
#pragma once

#include "Accounts/ListViewServer.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

// Records what the account collection tells the view, as text.
class RecordingListView : public ListViewServer
{
public:
    void setItemCount(int count) override { record(QStringLiteral("count %1").arg(count)); }
    void redrawItems(int first, int last) override { record(QStringLiteral("redraw %1-%2").arg(first).arg(last)); }
    void update() override { record(QStringLiteral("update")); }

    QStringList takeCalls()
    {
        QStringList result = calls;
        calls.clear();
        return result;
    }

    QStringList calls;
    // Stays true once a call came from another thread; takeCalls() does not reset it.
    bool offMainThread = false;

private:
    void record(const QString &call)
    {
        // Needs a living QCoreApplication, whose thread counts as the main one.
        offMainThread = offMainThread || QThread::currentThread() != QCoreApplication::instance()->thread();
        calls.append(call);
    }
};
