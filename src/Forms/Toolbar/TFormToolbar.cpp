/*
 * Builds the window for choosing tool-bar buttons and turns its widgets' events into signals; it
 * never touches the tool bar itself. load fills the list from the given choices and sizes it, and
 * from then on a tick goes out as buttonTicked with the button number stored on its row. The OK
 * and Cancel buttons trigger actions, whose signals leave as okPressed and cancelPressed, so the
 * receiver decides what they do.
 */
#include "Forms/Toolbar/TFormToolbar.h"

#include "Platform/Texts/Gettext.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using Gettext::_;

namespace {
constexpr int ConfigureToolbarImage = 29;
constexpr int ItemHeight = 17;
} // namespace

TFormToolbar::TFormToolbar(QWidget *owner) : TBaseForm(owner), checkListBox(new QListWidget(this))
{
    setObjectName(QStringLiteral("FormToolbar"));
    setWindowTitle(_("Configure Toolbar"));
    resize(384, 179);

    auto *panelTop = new QWidget(this);
    panelTop->setObjectName(QStringLiteral("PanelTop"));
    auto *icon = new QLabel(panelTop);
    icon->setObjectName(QStringLiteral("Icon"));
    icon->setFixedSize(32, 32);
    TBaseForm::setImageFromList(icon, ConfigureToolbarImage);
    auto *labelInfo = new QLabel(_("Select visible toolbar buttons"), panelTop);
    labelInfo->setObjectName(QStringLiteral("LabelInfo"));
    labelInfo->setWordWrap(true);
    auto *top = new QHBoxLayout(panelTop);
    top->addWidget(icon);
    top->addWidget(labelInfo, 1);

    checkListBox->setObjectName(QStringLiteral("CheckListBox"));
    checkListBox->setUniformItemSizes(true);
    checkListBox->setStyleSheet(QStringLiteral("QListWidget::item { height: %1px; }").arg(ItemHeight));

    auto *actionOk = new QAction(_("&OK"), this);
    actionOk->setObjectName(QStringLiteral("ActionOk"));
    auto *actionCancel = new QAction(_("&Cancel"), this);
    actionCancel->setObjectName(QStringLiteral("ActionCancel"));
    actionCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    // A shortcut works only for an action that belongs to a widget, so Escape needs the action
    // added to the window.
    addAction(actionOk);
    addAction(actionCancel);

    auto *buttonOk = new QPushButton(actionOk->text(), this);
    buttonOk->setObjectName(QStringLiteral("ButtonOK"));
    buttonOk->setDefault(true);
    auto *buttonCancel = new QPushButton(actionCancel->text(), this);
    buttonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(buttonOk, &QPushButton::clicked, actionOk, &QAction::trigger);
    connect(buttonCancel, &QPushButton::clicked, actionCancel, &QAction::trigger);
    connect(actionOk, &QAction::triggered, this, &TFormToolbar::okPressed);
    connect(actionCancel, &QAction::triggered, this, &TFormToolbar::cancelPressed);
    // itemChanged also fires while load sets up the rows; without the loading check, filling the
    // list would be reported as ticks by the user.
    connect(checkListBox, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!loading)
            emit buttonTicked(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panelTop);
    layout->addWidget(checkListBox, 1);
    layout->addLayout(buttons);
}

void TFormToolbar::load(const QList<ToolbarChoice> &choices)
{
    loading = true;
    checkListBox->clear();
    for (const ToolbarChoice &choice : choices) {
        auto *item = new QListWidgetItem(choice.caption, checkListBox);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The row keeps the button's place because the two can differ: with a separator at place 2
        // left out, the button at place 3 stands in row 2.
        item->setData(Qt::UserRole, choice.button);
        item->setCheckState(choice.visible ? Qt::Checked : Qt::Unchecked);
    }
    fitRows();
    loading = false;
}

// Takes the first row's height for all, as the rows are uniform. With a frame of 1, 20 rows of 17
// pixels need 20 * 17 + 2 = 342; where 1000 pixels are available the limit is 750, so 342 is used,
// while 60 rows (1022) stop at 750 and the list scrolls. Without a screen there is no limit.
void TFormToolbar::fitRows()
{
    const QAbstractItemView *rows = checkListBox;
    const int rowHeight = checkListBox->count() > 0 ? qMax(ItemHeight, rows->sizeHintForRow(0)) : ItemHeight;
    const int needed = checkListBox->count() * rowHeight + 2 * checkListBox->frameWidth();
    const QScreen *display = screen();
    const int limit = display ? display->availableGeometry().height() * 3 / 4 : needed;
    checkListBox->setMinimumHeight(qMin(needed, limit));
}

void TFormToolbar::reject() { hide(); }
