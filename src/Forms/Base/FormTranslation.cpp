#include "Forms/Base/FormTranslation.h"

#include "Platform/Texts/Gettext.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QSet>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVariant>
#include <QWidget>

#include <string_view>

namespace FormTranslation {

namespace {

constexpr const char *Properties[] = {"text",      "title",     "windowTitle",    "toolTip",
                                      "statusTip", "whatsThis", "placeholderText"};

QString translated(const QString &id) { return id.isEmpty() ? id : Gettext::_(id.toUtf8().constData()); }

// The translation of a text shown under the key. The English id is kept beside
// it on the object with the translation shown; a text the program has changed
// since (it differs from the one shown) is the new id.
QString translation(QObject *object, const QByteArray &key, const QString &current)
{
    const QByteArray idKey = "velmorantId_" + key;
    const QByteArray shownKey = "velmorantShown_" + key;
    const QVariant kept = object->property(idKey.constData());
    const QVariant shown = object->property(shownKey.constData());
    const QString id = kept.isValid() && shown.toString() == current ? kept.toString() : current;
    const QString text = translated(id);
    object->setProperty(idKey.constData(), id);
    object->setProperty(shownKey.constData(), text);
    return text;
}

bool translateProperties(QObject *object)
{
    // An editable field's text is the user's, not a caption.
    const bool userText = object->inherits("QLineEdit") || object->inherits("QTextEdit")
                          || object->inherits("QPlainTextEdit") || object->inherits("QAbstractSpinBox");
    bool ok = true;
    for (const char *name : Properties) {
        if (userText && std::string_view(name) == "text")
            continue;
        const QVariant value = object->property(name);
        if (!value.isValid() || value.typeId() != QMetaType::QString || value.toString().isEmpty())
            continue;
        const QString text = translation(object, name, value.toString());
        if (text != value.toString() && !object->setProperty(name, text))
            ok = false;
    }
    return ok;
}

void translateTabs(QTabWidget *tabs)
{
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setTabText(i, translation(tabs, "tab" + QByteArray::number(i), tabs->tabText(i)));
    }
}

void translateItems(QComboBox *combo)
{
    for (int i = 0; i < combo->count(); ++i) {
        combo->setItemText(i, translation(combo, "item" + QByteArray::number(i), combo->itemText(i)));
    }
}

// Column captions a form gives a tree widget as ids.
void translateHeader(QTreeWidget *tree)
{
    QTreeWidgetItem *header = tree->headerItem();
    for (int i = 0; i < header->columnCount(); ++i) {
        if (!header->text(i).isEmpty())
            header->setText(i, translation(tree, "header" + QByteArray::number(i), header->text(i)));
    }
}

// Column captions of a list over a model of the program's own (a tree widget's
// are done above); the model takes them back through setHeaderData.
void translateModelHeader(QHeaderView *header)
{
    QAbstractItemModel *model = header->model();
    if (!model || header->orientation() != Qt::Horizontal || qobject_cast<QTreeWidget *>(header->parentWidget()))
        return;
    for (int section = 0; section < model->columnCount(); ++section) {
        const QString caption = model->headerData(section, Qt::Horizontal).toString();
        if (caption.isEmpty())
            continue;
        const QString text = translation(header, "section" + QByteArray::number(section), caption);
        if (text != caption)
            model->setHeaderData(section, Qt::Horizontal, text);
    }
}

// Alt+letter of a caption's mnemonic; empty for none.
QKeySequence mnemonicOf(const QString &caption) { return QKeySequence::mnemonic(caption); }

// The controls whose caption gives an Alt+letter: labels that focus a buddy and
// buttons (tool buttons show their command's shortcut instead).
QList<QWidget *> mnemonicOwners(QWidget *form)
{
    QList<QWidget *> owners;
    for (QWidget *child : form->findChildren<QWidget *>()) {
        if (auto *label = qobject_cast<QLabel *>(child); label && label->buddy())
            owners << child;
        else if (auto *button = qobject_cast<QAbstractButton *>(child); button && !child->inherits("QToolButton"))
            owners << child;
    }
    return owners;
}

QString captionOf(QWidget *owner)
{
    if (auto *label = qobject_cast<QLabel *>(owner))
        return label->text();
    return static_cast<QAbstractButton *>(owner)->text();
}

// The caption with its mnemonic on the first letter (a word's first letter
// preferred) whose Alt+letter is not taken; unchanged when none is free.
QString withFreeMnemonic(const QString &caption, const QSet<QKeySequence> &taken)
{
    QString plain; // "&&" kept, the mnemonic's "&" dropped
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != u'&')
            plain += caption[i];
        else if (i + 1 < caption.size() && caption[i + 1] == u'&')
            plain += caption.mid(i++, 2);
    }
    for (const bool wordStartsOnly : {true, false}) {
        for (qsizetype i = 0; i < plain.size(); ++i) {
            if (!plain[i].isLetterOrNumber())
                continue;
            if (wordStartsOnly && i > 0 && plain[i - 1].isLetterOrNumber())
                continue;
            const QString candidate = plain.left(i) + u'&' + plain.mid(i);
            if (!taken.contains(mnemonicOf(candidate)))
                return candidate;
        }
    }
    return caption;
}

// A caption's Alt+letter that is also a command's shortcut of the window makes
// both dead (Qt reports the key as ambiguous): the caption's mnemonic moves to
// a letter nobody uses. Commands keep their keys; they are documented.
void freeMnemonicsFromShortcuts(QWidget *form)
{
    QSet<QKeySequence> commands;
    QList<QAction *> actions = form->actions();
    actions += form->findChildren<QAction *>();
    for (QAction *action : actions)
        for (const QKeySequence &key : action->shortcuts())
            if (key.count() == 1 && key[0].keyboardModifiers() == Qt::AltModifier)
                commands.insert(key);
    if (commands.isEmpty())
        return;
    const QList<QWidget *> owners = mnemonicOwners(form);
    QSet<QKeySequence> taken = commands;
    for (QWidget *owner : owners)
        taken.insert(mnemonicOf(captionOf(owner)));
    for (QMenuBar *bar : form->findChildren<QMenuBar *>())
        for (QAction *menu : bar->actions())
            taken.insert(mnemonicOf(menu->text()));
    for (QWidget *owner : owners) {
        const QString caption = captionOf(owner);
        if (!commands.contains(mnemonicOf(caption)))
            continue;
        const QString moved = withFreeMnemonic(caption, taken);
        if (moved == caption)
            continue;
        taken.insert(mnemonicOf(moved));
        owner->setProperty("text", moved);
        // Still the translation of its id for the next pass.
        owner->setProperty("velmorantShown_text", moved);
    }
}

} // namespace

bool translate(QWidget *form)
{
    if (!form)
        return true;
    bool ok = translateProperties(form);
    // Commands the window uses without owning them (the hidden window's) too.
    for (QAction *action : form->actions())
        if (action->parent() != form)
            ok = translateProperties(action) && ok;
    const QList<QObject *> children = form->findChildren<QObject *>();
    for (QObject *child : children) {
        if (!child->isWidgetType() && !qobject_cast<QAction *>(child))
            continue;
        ok = translateProperties(child) && ok;
        if (auto *tabs = qobject_cast<QTabWidget *>(child))
            translateTabs(tabs);
        else if (auto *combo = qobject_cast<QComboBox *>(child); combo && !combo->isEditable())
            translateItems(combo);
        else if (auto *tree = qobject_cast<QTreeWidget *>(child))
            translateHeader(tree);
        else if (auto *header = qobject_cast<QHeaderView *>(child))
            translateModelHeader(header);
    }
    freeMnemonicsFromShortcuts(form);
    return ok;
}

} // namespace FormTranslation
