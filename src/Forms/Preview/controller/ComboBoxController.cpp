/*
 * Keeps the account selector in step with the accounts that hold mails and paints its entries.
 * Each entry carries its account's address as item data, and "All servers" carries null. fill
 * changes the entries in place and then settles the choice. The delegate (open list) and the event
 * filter (closed box) both end in drawItem, which reads the account afresh at each painting. The
 * box is fetched through parts on every call, and without one the methods do nothing or return 0
 * or null.
 */
#include "Forms/Preview/controller/ComboBoxController.h"

#include "Accounts/Servers.h"
#include "Forms/Base/TBaseForm.h"
#include "Forms/ColorRef.h"
#include "Forms/ListView/BaseListViewController.h"
#include "Forms/Sections.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/TextFormat.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsDetail.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>

using Gettext::_;
using Gettext::_n;

namespace {

constexpr int TextIndent = 4;
constexpr int SelectedShift = 64;

// Null means either "All servers" or an index outside the list. fill relies on the second: past
// the last entry the comparison with an account fails, so the account is inserted there.
BasePropertyServer *accountAt(const QComboBox *box, int index)
{
    if (index < 0 || index >= box->count())
        return nullptr;
    return reinterpret_cast<BasePropertyServer *>(box->itemData(index).value<quintptr>());
}

// The type must stay quintptr, as accountAt reads the value back as that type.
QVariant accountData(BasePropertyServer *account) { return QVariant::fromValue(reinterpret_cast<quintptr>(account)); }

// Draws the entries of the drop-down list the selector's way.
class ServerItemDelegate : public QStyledItemDelegate
{
public:
    ServerItemDelegate(ComboBoxController *controller, QComboBox *box)
        : QStyledItemDelegate(box), controller(controller), box(box)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!accountAt(box, index.row()))
            QStyledItemDelegate::paint(painter, option, QModelIndex()); // the background as prepared
        controller->drawItem(painter, index.row(), option.rect, option.state.testFlag(QStyle::State_Selected));
    }

    // The width comes from the entry's stored text. The height is one text line, the same for "All
    // servers", whose text is empty.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(box->fontMetrics().boundingRect(QStringLiteral("X")).height() + 1);
        return size;
    }

private:
    ComboBoxController *const controller;
    QComboBox *const box;
};

// Draws the closed box's chosen entry the way the list draws it: the style
// would write only the entry's text, and "All servers" has none.
class ClosedBoxPainter : public QObject
{
public:
    ClosedBoxPainter(ComboBoxController *controller, QComboBox *box) : QObject(box), controller(controller), box(box) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // False leaves the event to the box itself; the true at the end keeps the box from
        // painting over what was drawn here.
        if (watched != box || event->type() != QEvent::Paint || box->isEditable())
            return false;
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.frame = box->hasFrame();
        option.subControls = QStyle::SC_All;
        if (box->view() && box->view()->isVisible())
            option.state |= QStyle::State_On;
        QStylePainter painter(box);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        // The entry is one text line high and centred in the field: with a field of 30 and a font
        // height of 16 it is 17 high and starts 6 below the field's top.
        const int height = std::min(field.height(), box->fontMetrics().height() + 1);
        const QRect entry(field.left(), field.top() + (field.height() - height) / 2, field.width(), height);
        painter.setPen(box->palette().color(QPalette::ButtonText));
        controller->drawItem(&painter, box->currentIndex(), entry, false);
        return true;
    }

private:
    ComboBoxController *const controller;
    QComboBox *const box;
};

} // namespace

ComboBoxController::ComboBoxController(PreviewParts parts) : parts(std::move(parts)) {}

void ComboBoxController::attachBox()
{
    QComboBox *box = parts.serverBox ? parts.serverBox() : nullptr;
    if (!box)
        return;
    // The box owns both helpers as their parent, but they hold a plain pointer to this controller,
    // which therefore has to outlive the box's painting.
    box->setItemDelegate(new ServerItemDelegate(this, box));
    box->installEventFilter(new ClosedBoxPainter(this, box));
}

int ComboBoxController::count() const
{
    QComboBox *box = parts.serverBox ? parts.serverBox() : nullptr;
    return box ? box->count() : 0;
}

void ComboBoxController::clear()
{
    if (QComboBox *box = parts.serverBox ? parts.serverBox() : nullptr)
        box->clear();
}

void ComboBoxController::redraw()
{
    if (QComboBox *box = parts.serverBox ? parts.serverBox() : nullptr)
        box->update();
}

void ComboBoxController::fill()
{
    QComboBox *box = parts.serverBox ? parts.serverBox() : nullptr;
    if (!box || !parts.form || !parts.form())
        return;
    BasePropertyServer *target = parts.currentServer ? parts.currentServer() : nullptr;
    // No path may return between here and the matching call at the end, or the box would stay
    // frozen.
    box->setUpdatesEnabled(false);
    int sel = box->currentIndex();
    bool found = false;
    int pos = 0;
    BasePropertyServer *first = nullptr;
    Servers *servers = GlobalSettings::instance ? GlobalSettings::instance->getServers() : nullptr;
    for (int i = 0; servers && i < servers->count(); ++i) {
        BasePropertyServer *account = servers->get(i);
        if (account->getMailCount() > 0) {
            if (!first)
                first = account;
            // Entries and accounts run in the same order, so one pass merges them. With A and C
            // listed and B between them gaining mail, position 1 holds C, B is inserted there, and
            // C is then met at position 2.
            if (accountAt(box, pos) != account)
                box->insertItem(pos, account->getDescription(), accountData(account));
            if (account == target) {
                sel = pos;
                found = true;
            }
            ++pos;
        } else if (accountAt(box, pos) == account) {
            // pos stays, because the next entry moves up into this place.
            box->removeItem(pos);
        }
    }
    // pos is now the number of accounts with mail. Below two, "All servers" is taken off the end;
    // from two on it is added unless the last entry already is it.
    if (pos < 2) {
        while (box->count() > 0 && !accountAt(box, box->count() - 1))
            box->removeItem(box->count() - 1);
    } else if (accountAt(box, box->count() - 1)) {
        box->addItem(QString(), accountData(nullptr));
        if (!found) {
            sel = box->count() - 1;
            found = true;
        }
    }
    SettingsDetail *detail = Sections::detail();
    // Three entries mean two accounts and "All servers". The setting outranks a current account
    // found above, and missing settings count as switched on.
    if (box->count() >= 3 && (!detail || detail->getAllServers())) {
        sel = box->count() - 1;
    } else if (!found) {
        sel = 0;
        // The current account is not listed, so the first one with mail becomes current; first is
        // null when no account has any.
        if (parts.selectServer)
            parts.selectServer(first);
    }
    // Compared with the live index, since inserting and removing entries may have moved it.
    if (sel != box->currentIndex())
        box->setCurrentIndex(sel);
    box->setEnabled(box->count() > 1);
    box->setUpdatesEnabled(true);
}

void ComboBoxController::drawItem(QPainter *painter, int index, const QRect &rect, bool selected)
{
    QComboBox *box = parts.serverBox ? parts.serverBox() : nullptr;
    if (!painter || !box || !parts.form || !parts.form())
        return;
    const QRect textRect = rect.adjusted(TextIndent, 0, -TextIndent, 0);
    BasePropertyServer *account = accountAt(box, index);
    painter->save();
    // Drawn with the pen and background the caller prepared, so both callers see to these first.
    if (!account) {
        painter->drawText(textRect, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine), _("All servers"));
        painter->restore();
        return;
    }
    // An account without a colour of its own takes the theme's field colour, as in the lists.
    QColor background = BaseListViewController::themedColor(ColorRef::toColor(account->getColor()), box->palette());
    // The shift comes before the contrast colour is taken, so that the text suits the background
    // really drawn.
    if (selected)
        background = TBaseForm::shiftColor(background, SelectedShift);
    painter->fillRect(rect, background);
    painter->setPen(TBaseForm::contrastColor(background));
    painter->drawText(textRect, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine), account->getDescription());
    const qint32 newCount = account->getNewCount();
    // The count shares the line with the description, aligned to the right; at 0 nothing is
    // written.
    if (newCount > 0) {
        painter->drawText(
            textRect, int(Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine),
            TextFormat::format(_n("contains %s new mail", "contains %s new mails", newCount), {qint64(newCount)}));
    }
    painter->restore();
}

BasePropertyServer *ComboBoxController::getSelectedServer() const
{
    QComboBox *box = parts.serverBox ? parts.serverBox() : nullptr;
    BasePropertyServer *account = box ? accountAt(box, box->currentIndex()) : nullptr;
    // An entry may outlive its account until the next refill: never hand that on.
    Servers *servers = GlobalSettings::instance ? GlobalSettings::instance->getServers() : nullptr;
    // The address is looked up among the present accounts before it is handed out. Without
    // settings there is no list to check against, so the result is null.
    if (!account || !servers || servers->indexOf(account) < 0)
        return nullptr;
    return account;
}
