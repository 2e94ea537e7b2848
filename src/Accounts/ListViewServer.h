#pragma once

// The main window's account list: an owner-data view whose row i shows the i-th
// account of Servers. It fetches each row's contents itself when it draws it, so
// the collection only tells it the row count and which rows to redraw. Called
// on the main thread only.
class ListViewServer
{
public:
    virtual ~ListViewServer() = default;
    virtual void setItemCount(int count) = 0;
    // Marks rows first..last for redrawing; rows past the end are ignored.
    virtual void redrawItems(int first, int last) = 0;
    // Repaints the view at once.
    virtual void update() = 0;
};
