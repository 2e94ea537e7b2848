#include "Forms/Base/FormTranslation.h"

#include "Platform/Texts/Gettext.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVariant>
#include <QWidget>

#include <string_view>

namespace FormTranslation {

namespace {

constexpr const char *Properties[] = {"text",      "title",     "windowTitle",    "toolTip",
                                      "statusTip", "whatsThis", "placeholderText"};

QString translated(const QString &id)
{
    return id.isEmpty() ? id : Gettext::_(id.toUtf8().constData());
}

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
    const bool userText = object->inherits("QLineEdit") || object->inherits("QTextEdit") ||
                          object->inherits("QPlainTextEdit") || object->inherits("QAbstractSpinBox");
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
    return ok;
}

} // namespace FormTranslation
