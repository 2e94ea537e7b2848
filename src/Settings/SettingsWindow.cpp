/*
 * Turns a window's stored numbers into its placement, columns and tool bar, and records them again
 * from the live window. The restore and apply methods read entries and act on the view interfaces;
 * the store and toggle methods write entries, which the base class's passes load and save. The
 * hidden buttons are kept apart from the entries, in a list under its own lock, because the export
 * reads them from another thread. Load the section before restoring anything from it, otherwise
 * the registered defaults are what the window gets.
 */
#include "Settings/SettingsWindow.h"

#include "Platform/Stores/SettingsStore.h"

namespace {

QString numbered(QStringView prefix, int n) { return prefix.toString() + QString::number(n); }

} // namespace

// Registers the entries that the other methods look up by name. A column's default width of -1
// means that none is stored, and its default position is its own number, the design order. With
// three columns this adds ColSize0 to ColSize2 and ColOrder0 to ColOrder2; with none, no column
// entries exist.
SettingsWindow::SettingsWindow(const QString &section, qint32 width, qint32 height, int columnCount)
    : SettingsBase(section), columnCount(columnCount), defaultWidth(width), defaultHeight(height)
{
    addEntry(std::make_unique<SettingsEntry>(QStringLiteral("X"), 0));
    addEntry(std::make_unique<SettingsEntry>(QStringLiteral("Y"), 0));
    addEntry(std::make_unique<SettingsEntry>(QStringLiteral("Width"), width));
    addEntry(std::make_unique<SettingsEntry>(QStringLiteral("Height"), height));
    addEntry(std::make_unique<SettingsEntry>(QStringLiteral("Maximized")));
    addEntry(std::make_unique<SettingsEntry>(QStringLiteral("ShowToolbar"), SettingsEntryType::Bool, 1));
    addEntry(std::make_unique<SettingsEntry>(QStringLiteral("ShowToolbarCaptions"), SettingsEntryType::Bool, 1));
    addEntry(std::make_unique<SettingsEntry>(QStringLiteral("ToolbarAbove"), SettingsEntryType::Bool, 1));
    addEntry(std::make_unique<SettingsEntry>(QStringLiteral("ToolbarLargeIcons"), SettingsEntryType::Bool, 0));
    for (int n = 0; n < columnCount; ++n) {
        addEntry(std::make_unique<SettingsEntry>(numbered(u"ColSize", n), -1));
        addEntry(std::make_unique<SettingsEntry>(numbered(u"ColOrder", n), n));
    }
}

QString SettingsWindow::hiddenButtonKey(int index) { return numbered(u"HiddenButton", index); }

bool SettingsWindow::load(SettingsStore *store)
{
    const bool result = SettingsBase::load(store);
    QStringList names;
    if (store) {
        for (int i = 0; store->valueExists(getSection(), hiddenButtonKey(i)); ++i)
            names.append(store->readString(getSection(), hiddenButtonKey(i), QString()));
    }
    // The names were gathered in a local list, so the lock is not held while the store is read and
    // another thread sees either the old list or the complete new one. Without a store the list
    // becomes empty.
    std::lock_guard guard(hiddenButtonsLock);
    hiddenButtons = names;
    return result;
}

bool SettingsWindow::save(SettingsStore *store)
{
    const bool result = SettingsBase::save(store);
    if (!store)
        return result;
    // Works on a copy: the lock is free during the store calls, and both loops see the same number
    // of names.
    const QStringList names = getHiddenButtons();
    for (int i = 0; i < names.size(); ++i)
        store->writeString(getSection(), hiddenButtonKey(i), names[i]);
    // A load reads up to the first missing index, so leftovers would hide buttons again. When five
    // names shrink to two, indexes 0 and 1 are overwritten, 2 to 4 are deleted and the loop ends
    // at 5.
    for (int i = static_cast<int>(names.size()); store->valueExists(getSection(), hiddenButtonKey(i)); ++i)
        store->deleteKey(getSection(), hiddenButtonKey(i));
    return result;
}

QStringList SettingsWindow::getHiddenButtons() const
{
    std::lock_guard guard(hiddenButtonsLock);
    QStringList copy = hiddenButtons;
    copy.detach(); // the copy leaves this thread's hands unshared
    return copy;
}

void SettingsWindow::restorePlacement(PlacementWindow &window)
{
    window.takeOverPlacement();
    // All five entries are needed; if one is not registered, the window has been taken over but is
    // neither moved nor resized here.
    for (QStringView key : {u"Maximized", u"X", u"Y", u"Width", u"Height"})
        if (!isRegistered(key))
            return;

    // Must come before the rectangle is built, because the corrections are written into the
    // entries read below.
    clampPlacement(window);
    const QRect rect(getInt(u"X", 0), getInt(u"Y", 0), getInt(u"Width", defaultWidth),
                     getInt(u"Height", defaultHeight));
    if (getBool(u"Maximized", false))
        window.setMaximized(rect); // where the window goes when restored, on the desktop too
    else
        window.setNormal(rect);
}

void SettingsWindow::clampPlacement(const PlacementWindow &window)
{
    // No size at all (a damaged file) is the designed size; a size below the
    // window's minimum is what the window really gets. Both before the
    // position is clamped, so that the window the user sees fits.
    const QSize minimum = window.minimumSize();
    if (getInt(u"Width", defaultWidth) < 1)
        setInt(u"Width", defaultWidth);
    if (getInt(u"Height", defaultHeight) < 1)
        setInt(u"Height", defaultHeight);
    if (getInt(u"Width", defaultWidth) < minimum.width())
        setInt(u"Width", minimum.width());
    if (getInt(u"Height", defaultHeight) < minimum.height())
        setInt(u"Height", minimum.height());

    const QSize screen = window.primaryScreenSize();
    const QRect desktop = window.desktop();
    // The size limits come before the position limits, which subtract the final width and height.
    if (getInt(u"Width", defaultWidth) > screen.width())
        setInt(u"Width", screen.width());
    if (getInt(u"Height", defaultHeight) > screen.height())
        setInt(u"Height", screen.height());
    const qint32 width = getInt(u"Width", defaultWidth);
    const qint32 height = getInt(u"Height", defaultHeight);
    if (getInt(u"X", 0) < desktop.left())
        setInt(u"X", desktop.left());
    // On a desktop that starts at -1280 and is 3200 wide, a window 520 wide may start at 1400 at
    // most (-1280 + 3200 - 520): 1800 becomes 1400, and -2000 has already become -1280. left() +
    // width() is used because QRect::right() is one less than that.
    if (getInt(u"X", 0) > desktop.left() + desktop.width() - width)
        setInt(u"X", desktop.left() + desktop.width() - width);
    if (getInt(u"Y", 0) < desktop.top())
        setInt(u"Y", desktop.top());
    if (getInt(u"Y", 0) > desktop.top() + desktop.height() - height)
        setInt(u"Y", desktop.top() + desktop.height() - height);
}

void SettingsWindow::storePlacement(const PlacementWindow &window)
{
    if (!isRegistered(u"X") || !isRegistered(u"Y"))
        return;

    // The maximised rectangle itself is not recorded, otherwise the window would have no smaller
    // size to return to. The normal one is stored as it is; clampPlacement corrects it at the next
    // restore.
    if (window.isMaximized()) {
        const QRect normal = window.normalGeometry();
        setInt(u"X", normal.left());
        setInt(u"Y", normal.top());
        setInt(u"Width", normal.width());
        setInt(u"Height", normal.height());
        setInt(u"Maximized", 1);
        return;
    }

    // The bounds compare with the desktop's width and height as extents from 0.
    const QRect desktop = window.desktop();
    const QRect rect = window.geometry();
    int left = rect.left();
    int top = rect.top();
    int width = rect.width();
    int height = rect.height();
    if (left >= desktop.width() || left < desktop.left())
        left = desktop.left();
    setInt(u"X", left);
    if (top >= desktop.height() || top < desktop.top())
        top = desktop.top();
    setInt(u"Y", top);
    // Here an overhanging window is cut, not moved: on a desktop from 0 to 1920, a left edge of
    // 1700 with a width of 520 is stored as 220. The already corrected left edge has to be used.
    if (left + width > desktop.width())
        width = desktop.width() - left;
    setInt(u"Width", width);
    if (top + height > desktop.height())
        height = desktop.height() - top;
    setInt(u"Height", height);
    setInt(u"Maximized", 0);
}

void SettingsWindow::restoreColumns(ColumnView *view)
{
    if (!view || view->columnCount() == 0)
        return;
    const int count = view->columnCount();
    for (int n = 0; n < count; ++n) {
        const QString key = numbered(u"ColSize", n);
        if (!isRegistered(key))
            continue;
        const qint32 stored = getInt(key, -1);
        // Negative means no stored width, so the view keeps its own. A stored 0 is applied as 1.
        if (stored < 0)
            continue;
        const int width = stored == 0 ? 1 : stored;
        if (view->columnWidth(n) != width)
            view->setColumnWidth(n, width);
    }
    // Positions are filled from the left. If a move shifts the columns in between, places already
    // filled stay right: with column 1 stored at 0, column 2 at 1 and column 0 at 2, the order 0 1
    // 2 becomes 1 0 2, then 1 2 0, and the last step finds nothing to move.
    for (int position = 0; position < count; ++position) {
        for (int n = 0; n < count; ++n) {
            const QString key = numbered(u"ColOrder", n);
            if (isRegistered(key) && getInt(key, n) == position && view->columnPosition(n) != position)
                view->moveColumn(n, position);
        }
    }
}

void SettingsWindow::storeColumns(const ColumnView *view)
{
    if (!view || view->columnCount() == 0)
        return;
    for (int position = 0; position < columnCount && position < view->columnCount(); ++position) {
        const int identifier = view->columnAt(position);
        // The loop counts positions but the keys carry the identifier: when column 1 is shown
        // first, ColOrder1 becomes 0. restoreColumns relies on this.
        setInt(numbered(u"ColOrder", identifier), position);
        setInt(numbered(u"ColSize", identifier), view->columnWidth(identifier));
    }
}

void SettingsWindow::applyToolbar(ToolbarView &toolbar, bool setImages) const
{
    // Here and below a setter is called only when the tool bar differs from the setting, so
    // applying the same state twice changes nothing.
    if (setImages && toolbar.usesLargeImages() != getToolbarLargeIcons())
        toolbar.setLargeImages(getToolbarLargeIcons());
    if (toolbar.showsCaptions() != getShowToolbarCaptions())
        toolbar.setShowCaptions(getShowToolbarCaptions());
    const QStringList hidden = getHiddenButtons();
    for (int i = 0; i < toolbar.buttonCount(); ++i) {
        if (toolbar.isSeparator(i))
            continue;
        const bool visible = !hidden.contains(toolbar.buttonName(i));
        if (toolbar.isButtonVisible(i) != visible)
            toolbar.setButtonVisible(i, visible);
    }
}

void SettingsWindow::storeHiddenButtons(const ToolbarView &toolbar)
{
    QStringList previous;
    QStringList names;
    bool changed = false;
    {
        // Held while the tool bar is queried. A std::mutex cannot be locked again by the same
        // thread, so these queries must not call back into getHiddenButtons.
        std::lock_guard guard(hiddenButtonsLock);
        previous = hiddenButtons;
        for (int i = 0; i < toolbar.buttonCount(); ++i) {
            if (toolbar.isSeparator(i) || toolbar.isButtonVisible(i))
                continue;
            const QString name = toolbar.buttonName(i);
            names.append(name);
            // Each name still hidden is struck from the former list; one not found there is newly
            // hidden, and whatever is left at the end has become visible. From A, B to B, A
            // nothing counts as changed, though the new order is kept; from A, B to A the leftover
            // B marks the section.
            if (!previous.removeOne(name))
                changed = true;
        }
        hiddenButtons = names;
    }
    if (changed || !previous.isEmpty())
        setModified(true);
}

void SettingsWindow::toggleToolbarCaptions(ToolbarView &toolbar, CheckableAction *action)
{
    const bool value = !getShowToolbarCaptions();
    // Stored first, because applyToolbar takes the caption state from the entry. The image size is
    // left alone here.
    setInt(u"ShowToolbarCaptions", value ? 1 : 0);
    applyToolbar(toolbar, false);
    if (action)
        action->setChecked(value);
}

void SettingsWindow::toggleToolbarLargeIcons(ToolbarView &toolbar, CheckableAction *action)
{
    const bool value = !getToolbarLargeIcons();
    setInt(u"ToolbarLargeIcons", value ? 1 : 0);
    applyToolbar(toolbar);
    if (action)
        action->setChecked(value);
}

// The fallbacks of these getters repeat the defaults registered in the constructor; change both
// together.
bool SettingsWindow::getShowToolbar() const { return getBool(u"ShowToolbar", true); }

void SettingsWindow::setShowToolbar(bool value) { setInt(u"ShowToolbar", value ? 1 : 0); }

bool SettingsWindow::getShowToolbarCaptions() const { return getBool(u"ShowToolbarCaptions", true); }

bool SettingsWindow::getToolbarAbove() const { return getBool(u"ToolbarAbove", true); }

void SettingsWindow::setToolbarAbove(bool value) { setInt(u"ToolbarAbove", value ? 1 : 0); }

bool SettingsWindow::getToolbarLargeIcons() const { return getBool(u"ToolbarLargeIcons", false); }
