#pragma once

#include "Settings/SettingsBase.h"
#include "Settings/WindowParts.h"

#include <QStringList>

#include <mutex>

// The common base of the window sections: the window's normal rectangle and
// state, its tool bar, the widths and positions of a fixed number of list
// columns ("ColSize<n>", "ColOrder<n>") and the tool-bar buttons the user has
// hidden ("HiddenButton<i>" values, not registered entries).
class SettingsWindow : public SettingsBase
{
public:
    SettingsWindow(const QString &section, qint32 width, qint32 height, int columnCount);

    // The hidden buttons are read until the first missing index; they do not
    // change the result.
    bool load(SettingsStore *store) override;
    // Writes the hidden buttons and deletes the values of a longer former list.
    bool save(SettingsStore *store) override;

    // Puts the window on the stored rectangle, clamped into the desktop (a
    // correction marks the section); a maximised window gets it as the
    // rectangle it is restored to.
    void restorePlacement(PlacementWindow &window);
    // Records the window's rectangle (corrected into the desktop) and state.
    void storePlacement(const PlacementWindow &window);
    void restoreColumns(ColumnView *view);
    void storeColumns(const ColumnView *view);
    // Image size (unless setImages is false), captions and hidden buttons.
    void applyToolbar(ToolbarView &toolbar, bool setImages = true) const;
    // Records which buttons are hidden, in the tool bar's order; marks the
    // section only when the set of names changed.
    void storeHiddenButtons(const ToolbarView &toolbar);
    void toggleToolbarCaptions(ToolbarView &toolbar, CheckableAction *action);
    void toggleToolbarLargeIcons(ToolbarView &toolbar, CheckableAction *action);

    QStringList getHiddenButtons() const;

    bool getShowToolbar() const;
    void setShowToolbar(bool value);
    bool getShowToolbarCaptions() const;
    bool getToolbarAbove() const;
    void setToolbarAbove(bool value);
    bool getToolbarLargeIcons() const;

    static QString hiddenButtonKey(int index);

private:
    // Brings the stored size and position onto the desktop: sizes between the
    // window's minimum and the primary screen, the rectangle inside the desktop.
    void clampPlacement(const PlacementWindow &window);
    bool isRegistered(QStringView key) const { return findEntry(key) != nullptr; }
    bool getBool(QStringView key, bool fallback) const { return getInt(key, fallback ? 1 : 0) != 0; }

    // The tool bar's hidden buttons: read by the export on its own thread.
    mutable std::mutex hiddenButtonsLock;
    QStringList hiddenButtons;
    const int columnCount;
    const qint32 defaultWidth;
    const qint32 defaultHeight;
};
