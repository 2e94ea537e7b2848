#pragma once

#include "Forms/ListView/BaseListViewController.h"
#include "Forms/Preview/PreviewParts.h"
#include "Forms/Preview/controller/MailArray.h"

#include <QString>
#include <QStringList>

class BasePropertyServer;
class ComboBoxController;
class Mail;

// The preview's mail list: one row per mail of one account or of all accounts,
// answered cell by cell from the mail array. The selection is kept in the mails
// themselves, so it survives refilling and sorting. Changed read and spam marks
// are written to the mail cache on threads of their own, which hold the mails
// through the garbage collector while they run. Main thread only, except
// containsMail.
class MailListController : public BaseListViewController
{
public:
    MailListController(PreviewParts parts, ComboBoxController *serverSelector);
    ~MailListController() override;

    int getImageIndex(int row, int column) override;
    QString getText(int row, int column) override;
    QColor getBackgroundColor(int row) override;
    FontStyles getFontStyle(int row) override;
    int getSelected(int row) override;
    QColor getTextColor(int row, const QColor &background) override;

    // Binds the preview's list view: cells, selection and header clicks come here.
    void attachView(OwnerDataListView *view);
    // Draws the rows again (a setting of their look changed).
    void redraw();

    // "dd/mm/yyyy hh:nn:ss" in the translated pattern; "" for no date.
    static QString formatDate(double date);
    // Makes a mailto field text safe: "%", "&", "?" and "=" percent-encoded.
    static QString encodeMailtoText(const QString &text);

    void fill(bool clearSelection);
    void addServer(BasePropertyServer *account);
    // The account's mails that are not listed yet come in where they sort, when
    // the list shows that account: the selection, the focused mail and the
    // mail at the top of the view stay as they are.
    void addArrivedMails(BasePropertyServer *account);
    void applySort(bool keepPosition);
    void sortByColumn(int column);
    void setSelection(int first, int last, bool selected);
    void selectMails(bool read, bool unread, bool spam, bool notSpam, bool isNew, bool old);
    int countSelected() const;
    Mail *getFocusedMail() const;
    Mail *getMail(int row) const;
    int indexOf(const Mail *mail) const;
    int count() const;
    // Any thread.
    bool containsMail(const Mail *mail) const;
    void refreshRow(int row);
    void refreshMail(Mail *mail);
    void removeMail(Mail *mail);
    void invertStatus(bool read, bool spam);
    void markCurrentMailRead(int row);
    void retrieveFullMails();
    void reply();

    // The mailto: URL of a reply to the mail quoting the shown text.
    static QString replyUrl(const Mail &mail, const QStringList &shownLines);

    TMailArray &mails() { return array; }
    const PreviewParts &getParts() const { return parts; }
    // The preview's list view, null while the window does not exist.
    OwnerDataListView *listView() const;

private:
    // Makes the view's selected rows those whose mails are selected.
    void syncViewSelection(OwnerDataListView *view);

    PreviewParts parts;
    ComboBoxController *const serverSelector;
    TMailArray array;
    int previousSortColumn = -1;
    // Set while rows change under the view: its selection signals are stale then.
    bool restructuring = false;
};
