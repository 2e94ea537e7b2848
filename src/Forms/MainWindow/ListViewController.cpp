/*
 * Supplies the account list's texts, icons, colours and tool tips, and carries out drag
 * reordering. Rows are looked up in the account collection at each call, so nothing here has to be
 * updated when accounts change; the refresh methods only invalidate what is on screen. The list is
 * fetched through `listView` each time because it can be absent. A drag runs in order through
 * beginDrag, canDropAt and moveDraggedServer, which share `dragIndex`.
 */
#include "Forms/MainWindow/ListViewController.h"

#include "Accounts/BasePropertyServer.h"
#include "Accounts/Servers.h"
#include "Forms/ColorRef.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Platform/StringHelper.h"
#include "Platform/DateTime.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/ProgramDates.h"
#include "Platform/Texts/TextFormat.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsBase.h"

#include <QItemSelectionModel>

#include <cmath>

using Gettext::_;
using Gettext::_n;

namespace {
constexpr quint32 White = 0xFFFFFF;
}

ListViewController::ListViewController(ViewSource listView, std::function<bool()> anyMails,
                                       std::function<void()> reordered)
    : listView(std::move(listView)), anyMails(std::move(anyMails)), reordered(std::move(reordered))
{}

ListViewController::~ListViewController() = default;

// Only the label column carries a picture; the others get -1.
int ListViewController::getImageIndex(int row, int column)
{
    return column == int(ServerListColumn::Label) ? items.getImageIndex(row, animationPhase) : -1;
}

QString ListViewController::getText(int row, int column) { return items.getText(row, column); }

QColor ListViewController::getBackgroundColor(int row)
{
    const BasePropertyServer *server = Listviewitems::serverAt(row);
    return ColorRef::toColor(server ? server->getColor() : White);
}

FontStyles ListViewController::getFontStyle(int row)
{
    const BasePropertyServer *server = Listviewitems::serverAt(row);
    if (server && server->getMode() == QueryMode::Deactivated)
        return FontStyle::Italic;
    return {};
}

int ListViewController::getSelected(int /*row*/)
{
    // The selection belongs to the user.
    return -1;
}

// The account is found by row number at the time of the call, so after a reorder the same row can
// yield another account.
BasePropertyServer *ListViewController::getSelectedServer() const
{
    OwnerDataListView *view = listView ? listView() : nullptr;
    if (!view || !view->selectionModel())
        return nullptr;
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : Listviewitems::serverAt(rows.first().row());
}

// With top row 10 and 11 whole rows per page this visits rows 10 to 22, less if the list ends
// earlier. An empty list gives a last row of -1 and no visit. `visit` returns false to stop early.
template <typename Visit>
void ListViewController::forVisibleRows(OwnerDataListView *view, Visit visit)
{
    const int top = view->topIndex();
    const int last = qMin(top + view->countPerPage() + 1, view->itemCount() - 1);
    for (int row = top; row <= last; ++row) {
        if (!visit(row))
            return;
    }
}

// Compares pointers only and never reads the account. A null account would match a row that has
// none, so the callers sort out null first.
int ListViewController::visibleRowOf(OwnerDataListView *view, const BasePropertyServer *server)
{
    int found = -1;
    forVisibleRows(view, [&](int row) {
        if (Listviewitems::serverAt(row) != server)
            return true;
        found = row;
        return false;
    });
    return found;
}

void ListViewController::refreshServer(const BasePropertyServer *server)
{
    OwnerDataListView *view = listView ? listView() : nullptr;
    if (!view)
        return;
    if (!server) {
        forVisibleRows(view, [&](int row) {
            invalidateRow(view, row);
            return true;
        });
    } else if (const int row = visibleRowOf(view, server); row >= 0) {
        invalidateRow(view, row);
    }
}

void ListViewController::refreshCountdown(int row)
{
    if (OwnerDataListView *view = listView ? listView() : nullptr)
        invalidateCell(view, row, int(ServerListColumn::Pause));
}

void ListViewController::refreshServerCountdown(const BasePropertyServer *server)
{
    OwnerDataListView *view = listView ? listView() : nullptr;
    if (!view || !server)
        return;
    if (const int row = visibleRowOf(view, server); row >= 0)
        refreshCountdown(row);
}

// The phase simply counts up; imageOf brings it into the range of frames. Only the icons of
// visible accounts with mails are invalidated, not their whole rows.
void ListViewController::animate()
{
    OwnerDataListView *view = listView ? listView() : nullptr;
    if (GlobalSettings::isTerminating() || !view || !anyMails())
        return;
    ++animationPhase;
    forVisibleRows(view, [&](int row) {
        const BasePropertyServer *server = Listviewitems::serverAt(row);
        if (server && server->getMailCount() > 0)
            invalidateCellImage(view, row, int(ServerListColumn::Label));
        return true;
    });
}

// An error replaces the whole tip with the status text. Otherwise the mail count is followed by
// the mailbox size if it is above zero, and by a second line for the last query.
QString ListViewController::getInfoTip(int row) const
{
    const BasePropertyServer *server = row < 0 ? nullptr : Listviewitems::serverAt(row);
    if (!server)
        return {};
    if (server->getErrorState() != 0)
        return server->getStatusText();
    const int count = server->getMailCount();
    QString tip = TextFormat::format(_n("'%s' has %s mail", "'%s' has %s mails", count),
                                     {server->getDescription(), qint64(count)});
    const qint64 size = server->getMailboxSize();
    if (size > 0)
        tip += QStringLiteral(" (") + StringHelper::formatSize(quint64(size)) + QLatin1Char(')');
    const double lastQuery = server->getLastQuery();
    // A time whose whole part is 0 counts as no query yet, so 0.5 adds no line.
    if (std::trunc(lastQuery) != 0) {
        const QString when = ProgramDates::dateTime(DateTime::toQDateTime(lastQuery));
        tip += QLatin1Char('\n') + TextFormat::format(_("Last query %s"), {when});
    }
    return tip;
}

// Clears the row of an earlier drag first, so that without a selection the result is -1 and no
// drag starts.
int ListViewController::beginDrag()
{
    OwnerDataListView *view = listView ? listView() : nullptr;
    dragIndex = -1;
    if (view && view->selectionModel()) {
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            dragIndex = rows.first().row();
    }
    return dragIndex;
}

bool ListViewController::canDropAt(int x, int y) const
{
    OwnerDataListView *view = listView ? listView() : nullptr;
    if (!view)
        return false;
    const int row = view->rowAt(QPoint(x, y));
    return row >= 0 && row != dragIndex;
}

void ListViewController::moveDraggedServer(int x, int y)
{
    OwnerDataListView *view = listView ? listView() : nullptr;
    if (!view)
        return;
    const int target = view->rowAt(QPoint(x, y));
    if (target < 0 || dragIndex < 0)
        return;
    const int source = dragIndex;
    if (GlobalSettings *global = GlobalSettings::instance) {
        if (Servers *servers = global->getServers())
            servers->move(source, target);
        global->getSection(Settings::ServerSection)->setModified(true);
    }
    // Accounts between the two rows change places as well: a move from 5 to 2 repaints rows 2 to
    // 5.
    for (int row = qMin(source, target); row <= qMax(source, target); ++row)
        invalidateRow(view, row);
    QItemSelectionModel *selection = view->selectionModel();
    const QModelIndex to = view->model()->index(target, 0);
    // The model announces no row move, since only the accounts behind the rows changed. The
    // selection would therefore stay on the old row number and has to be carried to the target by
    // hand.
    selection->select(view->model()->index(source, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    selection->setCurrentIndex(to, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Runs last, so that getSelectedServer already looks at the target row when the callback asks.
    reordered();
}
