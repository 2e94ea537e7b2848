#pragma once

#include <QRect>
#include <QSize>
#include <QString>

// What the window sections need of a window, its list view and its tool bar.
// The user interface implements these over its widgets; the settings stay
// free of widget code.

// A window whose placement the settings restore and record.
class PlacementWindow
{
public:
    virtual ~PlacementWindow() = default;

    // From now on the program, not the window system, places the window
    // (anywhere on the whole desktop).
    virtual void takeOverPlacement() = 0;
    virtual bool isMaximized() const = 0;
    // The current rectangle, and the normal (not maximised) one.
    virtual QRect geometry() const = 0;
    virtual QRect normalGeometry() const = 0;
    // Shows the window in normal state on the rectangle.
    virtual void setNormal(const QRect &rect) = 0;
    // Shows the window maximised; the rectangle is where it goes when restored.
    virtual void setMaximized(const QRect &normalRect) = 0;

    // The smallest size the window takes, whatever size it is given.
    virtual QSize minimumSize() const = 0;
    virtual QSize primaryScreenSize() const = 0;
    // The virtual desktop spanning all monitors.
    virtual QRect desktop() const = 0;
};

// A list view's columns. A column's identifier is its design order and never
// changes; its position is where the user has moved it.
class ColumnView
{
public:
    virtual ~ColumnView() = default;

    virtual int columnCount() const = 0;
    virtual int columnWidth(int identifier) const = 0;
    virtual void setColumnWidth(int identifier, int width) = 0;
    virtual int columnPosition(int identifier) const = 0;
    virtual void moveColumn(int identifier, int position) = 0;
    // The identifier of the column shown at the position.
    virtual int columnAt(int position) const = 0;
};

// A tool bar: its buttons in order, their captions and image size.
class ToolbarView
{
public:
    virtual ~ToolbarView() = default;

    virtual int buttonCount() const = 0;
    virtual QString buttonName(int index) const = 0; // the button's component name
    virtual bool isSeparator(int index) const = 0;
    virtual bool isButtonVisible(int index) const = 0;
    virtual void setButtonVisible(int index, bool visible) = 0;
    virtual bool showsCaptions() const = 0;
    virtual void setShowCaptions(bool show) = 0;
    virtual bool usesLargeImages() const = 0;
    virtual void setLargeImages(bool large) = 0;
};

// A checkable menu action.
class CheckableAction
{
public:
    virtual ~CheckableAction() = default;
    virtual void setChecked(bool checked) = 0;
};
