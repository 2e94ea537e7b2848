/*
 * Connects an array of mails with the list view that shows it, row for row. Filling, sorting,
 * inserting and removing change the array first and then the view's rows. The selection exists
 * twice, by row in the view and as a flag in each mail: user changes flow from the view to the
 * mails, and program changes flow back through syncViewSelection. While rows move, a restructuring
 * flag keeps the view's signals from overwriting the mails' flags. Commands work on the flagged
 * mails and pass changed ones to a flag writer, and a reply becomes a mailto URL for the desktop's
 * opener.
 */
#include "Forms/Preview/controller/MailListController.h"

#include "Accounts/GarbageCollector.h"
#include "Mail/Mail.h"
#include "Accounts/MailFlagWriter.h"
#include "Accounts/Servers.h"
#include "Forms/ColorRef.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/Preview/Mailformatter.h"
#include "Forms/Preview/controller/ComboBoxController.h"
#include "Forms/Sections.h"
#include "Mail/MailAddress.h"
#include "Platform/StringHelper.h"
#include "Platform/DateTime.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/ProgramDates.h"
#include "Services/ShellExecutor.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsDetail.h"
#include "Settings/UiHooks.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

using Gettext::_;

namespace {

// The values for unread and read are added to the offset for new mails: unread 0, read 1, new and
// unread 2, new and read 3.
enum ImageIndex { ImageUnread = 0, ImageRead = 1, ImageNewOffset = 2, ImageAttachment = 4, ImageInlinePicture = 5 };
constexpr int ColumnCount = 6;
constexpr quint32 White = 0xFFFFFF;
// Lines of the shown text before the quote starts: the header block.
constexpr int QuoteFirstLine = 4;

Servers *servers() { return GlobalSettings::instance ? GlobalSettings::instance->getServers() : nullptr; }

GarbageCollector *collector()
{
    return GlobalSettings::instance ? GlobalSettings::instance->getGarbageCollector() : nullptr;
}

// Without settings all accounts are shown.
bool allServersSetting()
{
    SettingsDetail *detail = Sections::detail();
    return !detail || detail->getAllServers();
}

// One entry per text block of the document. A missing edit gives an empty list.
QStringList textLines(const QTextEdit *edit)
{
    QStringList lines;
    if (!edit)
        return lines;
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

// One RFC 6068 field value: every octet outside the unreserved characters is
// percent-encoded, so no text of the mail can end its field or add another.
QString encodeField(const QString &text) { return QString::fromLatin1(text.toUtf8().toPercentEncoding()); }

// The longest start of the text whose encoding takes at most room characters, encoded.
QString encodedStart(const QString &text, qsizetype room)
{
    // Encoding never makes a text shorter.
    qsizetype low = 0;
    qsizetype high = qMin(text.size(), room);
    while (low < high) {
        // Rounds up, so that setting low to middle makes progress when the two bounds are
        // neighbours. For "a b" and a room of 4, length 2 encodes to "a%20" and fits, length 3
        // needs 5, and the result is "a%20".
        const qsizetype middle = (low + high + 1) / 2;
        if (encodeField(text.left(middle)).size() <= room)
            low = middle;
        else
            high = middle - 1;
    }
    // A cut between the two halves of a surrogate pair would encode half a character, so the first
    // half is given up as well.
    if (low > 0 && text.at(low - 1).isHighSurrogate())
        --low;
    return encodeField(text.left(low));
}

// The lines from the first on, each quoted as "> line", encoded in at most room
// characters. Where the rest would not fit, the quote ends within that line and
// a note says so.
QString encodedQuote(const QStringList &lines, qsizetype first, qsizetype room)
{
    // Shared with the lambda: after each call it is the first line that was not taken, or
    // lines.size() if all were. The start has to lie within 0 and lines.size().
    qsizetype next = first;
    const auto wholeLines = [&](qsizetype space) {
        QString quote;
        for (next = first; next < lines.size(); ++next) {
            const QString &line = lines.at(next);
            // An encoded line is at least as long as the raw one, so this spares encoding a very
            // long line that cannot fit.
            if (quote.size() + line.size() > space)
                break;
            // The marker and the line end take 12 characters once encoded, so the line "hi" takes
            // 14.
            const QString encoded = encodeField(QStringLiteral("> ") + line + QStringLiteral("\r\n"));
            if (quote.size() + encoded.size() > space)
                break;
            quote += encoded;
        }
        return quote;
    };
    // The first try uses the whole room, so a quote that fits does not lose space to the note.
    QString quote = wholeLines(room);
    if (next == lines.size())
        return quote;
    const QString note =
        encodeField(QStringLiteral("\r\n[") + _("The quote is cut here: the whole mail is too long for a reply.")
                    + QStringLiteral("]\r\n"));
    const qsizetype space = qMax(room - note.size(), qsizetype(0));
    // Done again with the note's length set aside. Less space cannot take more lines, so next is
    // still a valid line for the partial quote below.
    quote = wholeLines(space);
    quote += encodedStart(QStringLiteral("> ") + lines.at(next), space - quote.size());
    return quote + note;
}

} // namespace

MailListController::MailListController(PreviewParts parts, ComboBoxController *serverSelector)
    : parts(std::move(parts)), serverSelector(serverSelector)
{}

MailListController::~MailListController() = default;

OwnerDataListView *MailListController::listView() const { return parts.mailList ? parts.mailList() : nullptr; }

void MailListController::redraw()
{
    if (OwnerDataListView *view = parts.mailList ? parts.mailList() : nullptr)
        view->viewport()->update();
}

// Connects a view once setup has run. The handlers are tied to the selection model the view has at
// this moment, and a view gets a new one when its model is replaced. They also use this
// controller, which has to live as long as the view can send signals.
void MailListController::attachView(OwnerDataListView *view)
{
    if (!view)
        return;
    setup(view, nullptr);
    QHeaderView *header = view->header();
    header->setSectionsClickable(true);
    QObject::connect(header, &QHeaderView::sectionClicked, view, [this](int column) { sortByColumn(column); });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                     [this](const QItemSelection &selected, const QItemSelection &deselected) {
                         // While the rows change, whoever changes them updates the commands.
                         if (restructuring)
                             return;
                         for (const QItemSelectionRange &range : deselected)
                             setSelection(range.top(), range.bottom(), false);
                         for (const QItemSelectionRange &range : selected)
                             setSelection(range.top(), range.bottom(), true);
                         // The commands follow the mails' flags, which are only now the new selection.
                         if (parts.updateToolbar && !GlobalSettings::isTerminating())
                             parts.updateToolbar();
                     });
}

// Gives -1 for no image: for a row without a mail, for columns other than From and Size, and for a
// mail whose attachment type has no picture here.
int MailListController::getImageIndex(int row, int column)
{
    const Mail *mail = array.get(row);
    if (!mail)
        return -1;
    switch (column) {
    case ColumnFrom: return (mail->isRead() ? ImageRead : ImageUnread) + (mail->isNew() ? ImageNewOffset : 0);
    case ColumnSize:
        switch (mail->getAttachmentType()) {
        case AttachmentType::InlineImage: return ImageInlinePicture;
        case AttachmentType::Attachment: return ImageAttachment;
        default: return -1;
        }
    default: return -1;
    }
}

QString MailListController::getText(int row, int column)
{
    const Mail *mail = array.get(row);
    if (!mail)
        return QStringLiteral("%i");
    switch (column) {
    case ColumnFrom: return Mailformatter::formatAddressList(mail->getFrom(), false);
    case ColumnTo: return Mailformatter::formatAddressList(mail->getTo(), false);
    case ColumnSubject: return mail->getDisplaySubject(GlobalSettings::marksSpamSubjects());
    case ColumnDateCreated: return formatDate(mail->getDate());
    case ColumnDateReceived: return formatDate(mail->getReceivedDate());
    // A negative size counts as 0, since the conversion to unsigned would turn it into a huge
    // number.
    case ColumnSize: return StringHelper::formatSize(quint64(qMax<qint64>(mail->getSize(), 0)));
    default: return {};
    }
}

QColor MailListController::getBackgroundColor(int row)
{
    const Mail *mail = array.get(row);
    const BasePropertyServer *account = mail ? mail->getServer() : nullptr;
    // A row without a mail or an account is white.
    return ColorRef::toColor(account ? account->getColor() : White);
}

// The styles add up: an unread mail waiting for retrieval is bold and italic. A state other than
// Normal strikes the row out.
FontStyles MailListController::getFontStyle(int row)
{
    const Mail *mail = array.get(row);
    FontStyles style;
    if (!mail)
        return style;
    if (!mail->isRead())
        style |= FontStyle::Bold;
    if (mail->isRetrieveQueued())
        style |= FontStyle::Italic;
    if (mail->getState() != MailState::Normal)
        style |= FontStyle::StrikeOut;
    return style;
}

// Answers from the mail's flag, not from the view: 1 selected, 0 not selected, -1 no such row.
int MailListController::getSelected(int row)
{
    const Mail *mail = array.get(row);
    if (!mail)
        return -1;
    return mail->isSelected() ? 1 : 0;
}

// Spam takes the palette's disabled text colour and so follows the desktop's theme; other rows
// keep the base class's choice.
QColor MailListController::getTextColor(int row, const QColor &background)
{
    const Mail *mail = array.get(row);
    if (mail && mail->isSpam())
        return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    return BaseListViewController::getTextColor(row, background);
}

QString MailListController::formatDate(double date)
{
    // Written as a negation so that a date that is not a number is caught as well as zero and
    // negative ones.
    if (!(date > 0.0))
        return {};
    const QDateTime moment = DateTime::toQDateTime(date);
    if (!moment.isValid())
        return {};
    return ProgramDates::dateTime(moment);
}

QString MailListController::encodeMailtoText(const QString &text) { return encodeField(text); }

// Makes the view select the rows whose mails are flagged. It sets restructuring back to false at
// its end, so it must be called after the rows have changed, not in the middle.
void MailListController::syncViewSelection(OwnerDataListView *view)
{
    QItemSelection rows;
    const int last = view->model()->columnCount() - 1;
    int first = -1;
    // Runs one row past the end, where get gives null, so that a run reaching the last row is
    // closed too. With rows 2 to 4 of 5 flagged, row 5 closes the range 2 to 4.
    for (int row = 0; row <= array.count(); ++row) {
        const Mail *mail = array.get(row);
        const bool selected = mail && mail->isSelected();
        if (selected && first < 0)
            first = row;
        if (!selected && first >= 0) {
            // The range spans the columns because selectedRows, used for the focused mail and for
            // a reply, reports rows that are selected in full.
            rows.select(view->model()->index(first, 0), view->model()->index(row - 1, qMax(last, 0)));
            first = -1;
        }
    }
    restructuring = true;
    // A single call replaces the old selection; restructuring keeps the handler from writing it
    // back into the mails.
    view->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    restructuring = false;
}

// Rebuilds the rows from the accounts. The mails' own flags carry the selection across, unless
// clearSelection asks to drop it; the view's selection is set from them once the row count is
// right.
void MailListController::fill(bool clearSelection)
{
    OwnerDataListView *view = listView();
    if (!view)
        return;
    // The view's selection is by row; the mails keep theirs while the rows change.
    restructuring = true;
    array.clear();
    BasePropertyServer *chosen = serverSelector ? serverSelector->getSelectedServer() : nullptr;
    // One account is shown if it is chosen and the setting for all accounts is off; otherwise the
    // accounts are added in their order.
    if (!chosen || allServersSetting()) {
        if (Servers *all = servers()) {
            for (int i = 0; i < all->count(); ++i)
                addServer(all->get(i));
        }
    } else {
        addServer(chosen);
    }
    // Runs while restructuring is set, so applySort leaves the view's selection alone: the view
    // does not have the new row count yet.
    applySort(false);
    view->setItemCount(array.count());
    if (clearSelection) {
        for (int row = 0; row < array.count(); ++row)
            array.get(row)->setSelected(false);
        view->selectionModel()->clear();
    }
    restructuring = false;
    syncViewSelection(view);
    view->viewport()->update();
    if (parts.updateToolbar)
        parts.updateToolbar();
}

void MailListController::addServer(BasePropertyServer *account)
{
    if (!account)
        return;
    const MailList &list = account->getMailList();
    for (int i = 0; i < list.count(); ++i) {
        if (Mail *mail = list.get(unsigned(i)))
            array.add(mail);
    }
}

// Adds an account's new mails without a refill. The account's whole list is offered, and
// insertSorted leaves out mails that already have a row. Nothing happens if the view shows another
// account alone.
void MailListController::addArrivedMails(BasePropertyServer *account)
{
    OwnerDataListView *view = listView();
    Servers *all = servers();
    if (!view || !account || !all)
        return;
    BasePropertyServer *chosen = serverSelector ? serverSelector->getSelectedServer() : nullptr;
    if (chosen && chosen != account && !allServersSetting())
        return;
    std::vector<Mail *> arrived;
    const MailList &mails = account->getMailList();
    arrived.reserve(size_t(mails.count()));
    for (int i = 0; i < mails.count(); ++i) {
        if (Mail *mail = mails.get(unsigned(i)))
            arrived.push_back(mail);
    }
    // Equal mails keep the order a fill gives them: by account, then as listed.
    QHash<const BasePropertyServer *, int> accountOrder;
    // Mails of an account missing from this list get rank -1 and come first among equals.
    for (int i = 0; i < all->count(); ++i)
        accountOrder.insert(all->get(i), i);
    // The mail in the top row is noted before rows go in, so that the view can return to it if new
    // rows push it down.
    const int top = view->topIndex();
    const Mail *topMail = array.get(top);
    restructuring = true;
    const std::vector<int> rows = array.insertSorted(
        arrived, [&accountOrder](const Mail *mail) { return accountOrder.value(mail->getServer(), -1); });
    // Each run of new rows goes in at once; the view moves its selection and current row along.
    for (size_t first = 0; first < rows.size();) {
        size_t end = first + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        view->insertItems(rows[first], int(end - first));
        first = end;
    }
    restructuring = false;
    if (rows.empty())
        return;
    // With an empty list there was no top mail; indexOf then gives -1 and the view does not
    // scroll.
    if (const int row = array.indexOf(topMail); row >= 0 && row != top)
        view->scrollTo(view->model()->index(row, 0), QAbstractItemView::PositionAtTop);
    view->viewport()->update();
    if (parts.updateToolbar)
        parts.updateToolbar();
}

// Sorts the array by the current levels and brings the view into line. With keepPosition the
// current row follows its mail to the new place.
void MailListController::applySort(bool keepPosition)
{
    OwnerDataListView *view = listView();
    if (!view)
        return;
    QItemSelectionModel *selection = view->selectionModel();
    const SortLevel primary = TMailArray::getPrimarySortLevel();
    QHeaderView *header = view->header();
    if (previousSortColumn != primary.column && primary.column < 0)
        header->setSortIndicatorShown(false);
    if (primary.column >= 0) {
        // Taken before the sort, while the row number still means this mail. Without a current row
        // the index is -1, and both lookups pass over it.
        const Mail *focused = array.get(selection->currentIndex().row());
        array.sort();
        // During a fill the caller syncs the selection itself, after it has set the row count.
        if (!restructuring)
            syncViewSelection(view);
        if (keepPosition) {
            const int row = array.indexOf(focused);
            if (row >= 0) {
                const QModelIndex index = view->model()->index(row, 0);
                // NoUpdate moves the current row alone; the selection was already restored from
                // the mails.
                selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
                view->scrollTo(index);
            }
        }
        header->setSortIndicatorShown(true);
        header->setSortIndicator(primary.column, primary.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        view->viewport()->update();
    }
    previousSortColumn = primary.column;
}

void MailListController::sortByColumn(int column)
{
    OwnerDataListView *view = listView();
    if (column < 0 || column >= ColumnCount || !view || column >= view->columnCount())
        return;
    const SortLevel primary = TMailArray::getPrimarySortLevel();
    // A click on the column that leads the order turns its direction; another column starts
    // ascending.
    const bool ascending = primary.column == column ? !primary.ascending : true;
    TMailArray::setSortColumn(column, ascending);
    applySort(true);
}

// Sets the mails' flags and does not touch the view. A last row that is negative or too large
// stands for the end of the list. A negative first row or an empty list changes nothing.
void MailListController::setSelection(int first, int last, bool selected)
{
    const int rows = array.count();
    if (last < 0 || last >= rows)
        last = rows - 1;
    if (first < 0 || last < first)
        return;
    for (int row = first; row <= last; ++row) {
        if (Mail *mail = array.get(row))
            mail->setSelected(selected);
    }
}

// The conditions are joined by "or": read and spam together select each read mail and also unread
// spam. With all of them false the selection is emptied.
void MailListController::selectMails(bool read, bool unread, bool spam, bool notSpam, bool isNew, bool old)
{
    for (int row = 0; row < array.count(); ++row) {
        Mail *mail = array.get(row);
        const bool mailRead = mail->isRead();
        const bool mailSpam = mail->isSpam();
        const bool mailNew = mail->isNew();
        mail->setSelected((read && mailRead) || (unread && !mailRead) || (spam && mailSpam) || (notSpam && !mailSpam)
                          || (isNew && mailNew) || (old && !mailNew));
    }
    // The view selects the same rows, so that its next click replaces this
    // selection instead of leaving it in the mails.
    if (OwnerDataListView *view = listView()) {
        syncViewSelection(view);
        view->viewport()->update();
    }
    if (parts.updateToolbar)
        parts.updateToolbar();
}

int MailListController::countSelected() const
{
    int selected = 0;
    for (int row = 0; row < array.count(); ++row) {
        const Mail *mail = array.get(row);
        if (mail && mail->isSelected())
            ++selected;
    }
    return selected;
}

// Prefers the view's current row, which need not be selected, and falls back to the first selected
// row.
Mail *MailListController::getFocusedMail() const
{
    OwnerDataListView *view = listView();
    if (!view || !view->selectionModel())
        return nullptr;
    const QModelIndex current = view->selectionModel()->currentIndex();
    if (current.isValid())
        return array.get(current.row());
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : array.get(rows.first().row());
}

Mail *MailListController::getMail(int row) const { return array.get(row); }

int MailListController::indexOf(const Mail *mail) const { return array.indexOf(mail); }

int MailListController::count() const { return array.count(); }

bool MailListController::containsMail(const Mail *mail) const { return array.indexOf(mail) >= 0; }

void MailListController::refreshRow(int row)
{
    OwnerDataListView *view = listView();
    if (!view)
        return;
    const int top = view->topIndex();
    // Rows out of sight need no repaint. The range includes one row beyond a full page, for a row
    // that is cut off at the bottom edge.
    if (row >= top && row <= top + view->countPerPage())
        invalidateRow(view, row);
}

void MailListController::refreshMail(Mail *mail) { refreshRow(array.indexOf(mail)); }

// Takes the mail's row out of the list and clears the preview if it shows this mail, even when the
// mail had no row.
void MailListController::removeMail(Mail *mail)
{
    OwnerDataListView *view = listView();
    if (!view)
        return;
    const int row = array.indexOf(mail);
    QItemSelectionModel *selection = view->selectionModel();
    // Read before the row count changes, since the view may move its current row then.
    int focused = selection->currentIndex().isValid() ? selection->currentIndex().row() : -1;
    if (row >= 0) {
        restructuring = true;
        array.removeAt(row);
        view->setItemCount(array.count());
        restructuring = false;
        syncViewSelection(view);
        // The focus stays with its mail: after removing row 2, row 5 becomes 4. If the focused row
        // itself goes, the mail that moves up takes over, or the new last row at the end of the
        // list.
        if (row < focused)
            --focused;
        if (focused >= array.count())
            focused = array.count() - 1;
        if (focused >= 0)
            selection->setCurrentIndex(view->model()->index(focused, 0), QItemSelectionModel::NoUpdate);
        view->viewport()->update();
        if (parts.updateToolbar)
            parts.updateToolbar();
    }
    if (parts.isCurrentMail && parts.isCurrentMail(mail) && parts.clear)
        parts.clear();
}

// Turns each selected mail's own state instead of setting a common one, so a mixed selection stays
// mixed. The flags change here first and the rows show it at once; then the changed mails are
// handed to the writer together.
void MailListController::invertStatus(bool read, bool spam)
{
    std::vector<Mail *> changed;
    for (int row = 0; row < array.count(); ++row) {
        Mail *mail = array.get(row);
        if (!mail->isSelected())
            continue;
        if (spam)
            mail->setSpam(!mail->isSpam());
        if (read)
            mail->setRead(!mail->isRead());
        refreshRow(row);
        changed.push_back(mail);
    }
    MailFlagWriter::start(std::move(changed), QStringLiteral("StoreInvertMailsThread"), collector());
}

// Marks the mail read only while the preview still shows it, so a call that comes after the user
// has moved on does nothing. A mail already read starts no writer.
void MailListController::markCurrentMailRead(int row)
{
    Mail *mail = array.get(row);
    if (!mail || mail->isRead() || !parts.isCurrentMail || !parts.isCurrentMail(mail))
        return;
    mail->setRead(true);
    refreshRow(row);
    MailFlagWriter::start({mail}, QStringLiteral("StoreMarkReadMailThread"), collector());
}

void MailListController::retrieveFullMails()
{
    Servers *all = servers();
    if (!all)
        return;
    for (int i = 0; i < all->count(); ++i) {
        BasePropertyServer *account = all->get(i);
        // Goes account by account, so that each uid enters the queue of the account it belongs to.
        // Mails already queued are passed over, which keeps repeated calls from queueing them
        // twice.
        for (int row = 0; row < array.count(); ++row) {
            Mail *mail = array.get(row);
            if (!mail->isSelected() || mail->getServer() != account || mail->isRetrieveQueued())
                continue;
            account->getRetrieveQueue().push(mail->getUid());
            mail->setRetrieveQueued(true);
            if (parts.resetMail)
                parts.resetMail(mail);
        }
    }
    if (OwnerDataListView *view = listView())
        view->viewport()->update();
}

// Builds the mailto URL: recipients, subject, an introduction and as much of the quote as fits.
// The reply address comes first, and the sender is used if it holds no address.
QString MailListController::replyUrl(const Mail &mail, const QStringList &shownLines)
{
    // Only the addresses the field carries: a display name never becomes a recipient.
    QStringList recipients = MailAddress::addresses(mail.getReplyTo());
    if (recipients.isEmpty())
        recipients = MailAddress::addresses(mail.getFrom());
    for (QString &recipient : recipients)
        recipient = encodeField(recipient);
    const QString subject = mail.getSubject();
    QString url = QStringLiteral("mailto:") + recipients.join(u',') + QStringLiteral("?subject=");
    // A subject that contains "Re:" anywhere is kept, so that replies do not pile up prefixes.
    url += encodeField(subject.contains(QStringLiteral("Re:")) ? subject : QStringLiteral("Re: ") + subject);

    const QString intro = QStringLiteral("\r\n\r\n") + Mailformatter::formatAddressList(mail.getFrom(), false)
                          + QLatin1Char(' ') + _("wrote") + QStringLiteral(":\r\n");
    url += QStringLiteral("&body=") + encodeField(intro);
    // The URL is the one argument the opener gets: it has to stay within the
    // system's limit (without the terminating zero) for the reply to arrive.
    const int start = shownLines.size() > QuoteFirstLine ? QuoteFirstLine : 0;
    // The quote is added last because it is the part that can be cut: it gets what the other
    // fields leave of the limit, and at least 0.
    url += encodedQuote(shownLines, start, qMax(ShellExecutor::ArgumentLimit - 1 - url.size(), qsizetype(0)));
    return url;
}

// Replies to the first selected mail and quotes the lines the text field holds at this moment.
// Without a selection, a view or a text field nothing is started.
void MailListController::reply()
{
    OwnerDataListView *view = listView();
    QTextEdit *edit = parts.richEdit ? parts.richEdit() : nullptr;
    if (!view || !edit)
        return;
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    const Mail *mail = selected.isEmpty() ? nullptr : array.get(selected.first().row());
    if (!mail)
        return;
    const QString url = replyUrl(*mail, textLines(edit));
    // The URL is a single element of the argument list.
    Sections::ui().startProgram(QStringLiteral("xdg-open"), {url}, _("Cannot start system mail program!"));
}
