#pragma once

#include "Settings/WindowParts.h"

#include <QPointer>
#include <QToolBar>

class QAction;

// A tool bar as the window sections see it: its entries in order, each a named
// button or a separator. A bar that wraps is a first row with the rows below it
// linked (ToolbarCommands::addRow): their entries follow the first row's.
class ToolbarWidgetView : public ToolbarView
{
public:
    static constexpr int SmallImage = 16;
    static constexpr int LargeImage = 32;
    // The property of a row naming the row below it.
    static constexpr const char *NextRowProperty = "velmorantNextRow";

    explicit ToolbarWidgetView(QToolBar *toolbar) : toolbar(toolbar) {}

    int buttonCount() const override;
    QString buttonName(int index) const override;
    bool isSeparator(int index) const override;
    bool isButtonVisible(int index) const override;
    void setButtonVisible(int index, bool visible) override;
    bool showsCaptions() const override;
    void setShowCaptions(bool show) override;
    bool usesLargeImages() const override;
    void setLargeImages(bool large) override;

    // The caption of the button's command.
    QString buttonCaption(int index) const;

    // The bar's rows, the first row first.
    static QList<QToolBar *> rows(QToolBar *first);

private:
    QAction *entry(int index) const;
    QList<QAction *> entries() const;
    QWidget *widgetOf(QAction *action) const;

    QPointer<QToolBar> toolbar;
};

// A menu command whose check mark the window sections set.
class ActionCheck : public CheckableAction
{
public:
    explicit ActionCheck(QAction *action) : action(action) {}
    void setChecked(bool checked) override;

private:
    QPointer<QAction> action;
};
