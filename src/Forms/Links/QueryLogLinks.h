#pragma once

#include <QStringList>

class QWidget;

// What the other windows ask of the query-log window; its controller answers.
// Main thread only.
class QueryLogLinks
{
public:
    // The window shows these lines instead of an account's log (the wizard's test log).
    virtual void showLogLines(QWidget *owner, const QStringList &lines) = 0;

protected:
    ~QueryLogLinks() = default;
};
