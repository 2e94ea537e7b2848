/*
 * Lays out the confirmation dialog and turns what the user does into signals. A button triggers
 * its action and the action emits the signal; the form itself neither deletes nor closes, so the
 * listener has to hide it. On the first show it measures itself before emitting formShown, because
 * the listener may hide the list at once and the heights must come from the complete layout.
 * setDetailsVisible() later computes both sizes of the form from these two heights.
 */
#include "Forms/Preview/DeleteMails/TFormDeleteMails.h"

#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/Sections.h"
#include "Platform/Texts/Gettext.h"
#include "Settings/SettingsDetail.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using Gettext::_;

namespace {
constexpr int InfoImage = 1;
constexpr int ImageWidth = 48;
constexpr int ButtonPanelHeight = 25;
constexpr int DetailsButtonWidth = 150;

// Ties a button to an action: a click triggers the action, and a changed action text is copied to
// the button. That is why setDetailsVisible() sets the text on the action alone.
QPushButton *buttonFor(QAction *action, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(action->text(), parent);
    button->setObjectName(QString::fromLatin1(name));
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setText(action->text()); });
    return button;
}

// Being a child of the parent gives the action an owner and lets action() find it by name; adding
// it to the widget is what makes its shortcut work there.
QAction *namedAction(const QString &text, const char *name, QWidget *parent)
{
    auto *action = new QAction(text, parent);
    action->setObjectName(QString::fromLatin1(name));
    parent->addAction(action);
    return action;
}
} // namespace

TFormDeleteMails::TFormDeleteMails(QWidget *owner)
    : TBaseForm(owner), listView(new OwnerDataListView(this)), label(new QLabel(this)),
      actionDetails(namedAction(_("Hide &Details"), "ActionDetails", this))
{
    setObjectName(QStringLiteral("FormDeleteMails"));
    setWindowTitle(_("Mails"));
    resize(620, 373);

    auto *panelInfo = new QWidget(this);
    panelInfo->setObjectName(QStringLiteral("PanelInfo"));
    auto *image = new QLabel(panelInfo);
    image->setObjectName(QStringLiteral("Image"));
    image->setFixedSize(ImageWidth, ImageWidth);
    TBaseForm::setImageFromList(image, InfoImage);
    label->setParent(panelInfo);
    label->setObjectName(QStringLiteral("Label"));
    label->setWordWrap(true);
    // Plain text keeps anything resembling markup in the question from being interpreted.
    label->setTextFormat(Qt::PlainText);
    auto *info = new QHBoxLayout(panelInfo);
    info->addWidget(image, 0, Qt::AlignTop);
    info->addWidget(label, 1);

    listView->setObjectName(QStringLiteral("ListView"));
    listView->setColumns({{_("Server"), 120}, {_("From"), 180}, {_("Subject"), 300}});
    listView->setSelectionMode(QAbstractItemView::SingleSelection);
    listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView->header()->setSectionsMovable(true);
    listView->header()->setSectionsClickable(false);
    // Passes each move of a column on, so the listener can store the new order at once.
    connect(listView->header(), &QHeaderView::sectionMoved, this, &TFormDeleteMails::columnsMoved);

    auto *actionYes = namedAction(_("&Yes"), "ActionYes", this);
    auto *actionNo = namedAction(_("&No"), "ActionNo", this);
    actionNo->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(actionDetails, &QAction::triggered, this, &TFormDeleteMails::detailsPressed);
    connect(actionYes, &QAction::triggered, this, &TFormDeleteMails::yesPressed);
    connect(actionNo, &QAction::triggered, this, &TFormDeleteMails::noPressed);

    auto *panelButtons = new QWidget(this);
    panelButtons->setObjectName(QStringLiteral("PanelButtons"));
    panelButtons->setMinimumHeight(ButtonPanelHeight);
    QPushButton *buttonDetails = buttonFor(actionDetails, "ButtonDetails", panelButtons);
    buttonDetails->setFixedWidth(DetailsButtonWidth);
    QPushButton *buttonYes = buttonFor(actionYes, "ButtonYes", panelButtons);
    buttonYes->setDefault(true);
    QPushButton *buttonNo = buttonFor(actionNo, "ButtonNo", panelButtons);
    auto *buttons = new QHBoxLayout(panelButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(buttonDetails);
    buttons->addStretch(1);
    buttons->addWidget(buttonYes);
    buttons->addWidget(buttonNo);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panelInfo);
    layout->addWidget(listView, 1);
    layout->addWidget(panelButtons);
    buttonYes->setFocus();
}

QAction *TFormDeleteMails::action(const QString &name) const
{
    // Searches the form's own children, where namedAction() put the actions; an unknown name gives
    // null.
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TFormDeleteMails::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    takeHeights();
    emit formShown();
}

void TFormDeleteMails::takeHeights()
{
    // Zero means not measured yet. Later calls keep the first values, since a form shrunk by
    // hiding its list would give the wrong full height.
    if (fullHeight != 0)
        return;
    // Runs a pending layout now, so that the heights read next are the laid out ones.
    layout()->activate();
    fullHeight = height();
    listHeight = listView->height();
}

void TFormDeleteMails::setDetailsVisible(bool show)
{
    // Has to precede the change of visibility, in case nothing has been measured so far.
    takeHeights();
    listView->setVisible(show);
    // The layout's minimum must drop before the form can shrink.
    layout()->activate();
    if (show) {
        actionDetails->setText(_("Hide &Details"));
        resize(width(), fullHeight);
    } else {
        actionDetails->setText(_("Show &Details"));
        // With a full height of 373 and a list of 200 the form shrinks to 173, and showing the
        // list brings back 373. The width stays as it is.
        resize(width(), fullHeight - listHeight);
    }
    if (SettingsDetail *detail = Sections::detail())
        detail->setDeleteShowDetails(show);
}

// The base class is not called, so the dialog stays open until the listener to noPressed hides it.
void TFormDeleteMails::reject() { emit noPressed(); }

void TFormDeleteMails::setQuestion(const QString &text) { label->setText(text); }

void TFormDeleteMails::setRowCount(int count)
{
    listView->setItemCount(count);
    // Repaints even when the count is unchanged, as the texts behind the rows may differ.
    listView->viewport()->update();
}
