#pragma once

#include "Forms/Preview/PreviewParts.h"

class BasePropertyServer;
class QPainter;
class QRect;

// The preview's account selector: one entry per account that holds mails, in
// the order of the accounts, and "All servers" behind them when there are two
// or more. The entries are its only state.
class ComboBoxController
{
public:
    explicit ComboBoxController(PreviewParts parts);

    void fill();
    // One entry of the drop-down list; the painter is left as it was.
    void drawItem(QPainter *painter, int index, const QRect &rect, bool selected);
    // Null when no entry or "All servers" is chosen.
    BasePropertyServer *getSelectedServer() const;

    // Binds the preview's combo box: its entries are drawn here.
    void attachBox();
    // The entries listed; 0 without the window.
    int count() const;
    // Forgets every entry; the next fill lists them afresh.
    void clear();
    // Draws the entries again (a setting of their look changed).
    void redraw();

private:
    PreviewParts parts;
};
