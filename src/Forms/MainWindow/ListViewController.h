#pragma once

#include "Forms/ListView/BaseListViewController.h"
#include "Forms/MainWindow/Listviewitems.h"

#include <functional>

class BasePropertyServer;

// Answers the main window's account list: one row per account in the order of
// the account collection, the state icon (animated while the account holds
// mails), the row in the account's colour, its tool tip, and reordering the
// accounts by drag and drop. The list exists only while the main window does;
// every operation does nothing without it.
class ListViewController : public BaseListViewController
{
public:
    using ViewSource = std::function<OwnerDataListView *()>;

    // `anyMails` answers whether some account holds mails; `reordered` runs after a drag moved an account.
    ListViewController(ViewSource listView, std::function<bool()> anyMails, std::function<void()> reordered);
    ~ListViewController() override;

    int getImageIndex(int row, int column) override;
    QString getText(int row, int column) override;
    QColor getBackgroundColor(int row) override;
    FontStyles getFontStyle(int row) override;
    int getSelected(int row) override;

    // The account of the selected row, null without one.
    BasePropertyServer *getSelectedServer() const;
    // Repaints the visible row of the account, or every visible row for null.
    void refreshServer(const BasePropertyServer *server);
    // Repaints the countdown cell of the row.
    void refreshCountdown(int row);
    // Repaints the countdown cell of the account's visible row.
    void refreshServerCountdown(const BasePropertyServer *server);
    // One step of the new-mail animation; nothing while no account holds mails.
    void animate();
    QString getInfoTip(int row) const;

    int beginDrag();
    bool canDropAt(int x, int y) const;
    void moveDraggedServer(int x, int y);

    int getAnimationPhase() const { return animationPhase; }
    int getDragIndex() const { return dragIndex; }

private:
    // The visible rows plus one partly visible row and a spare one.
    template <typename Visit>
    void forVisibleRows(OwnerDataListView *view, Visit visit);
    // The account's row among the visible ones, -1 when it is not visible.
    int visibleRowOf(OwnerDataListView *view, const BasePropertyServer *server);

    ViewSource listView;
    std::function<bool()> anyMails;
    std::function<void()> reordered;
    Listviewitems items;
    int dragIndex = -1;
    int animationPhase = 0;
};
