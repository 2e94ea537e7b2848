/*
 * Turns the program's part of a registry hive into text and puts a parsed file back into the
 * store. Export builds a tree of KeyNode from the hive, flattens it depth first and serializes the
 * result. For an import, importProblem() comes first, because replaceProgramKey() checks nothing
 * itself.
 */
#include "Settings/RegistryFile.h"

#include "Platform/Stores/RegistryStore.h"
#include "Settings/SettingsTexts.h"
#include "Settings/UiHooks.h"

#include <QStringList>

#include <vector>

using SettingsTexts::_;

namespace RegistryFile {
namespace {

using RegistryText::Operation;

// key lies below or at the program's key.
bool isProgramKey(QStringView key)
{
    // The backslash test keeps out neighbours that only begin alike: for a program key A\B, a\b\C
    // belongs to it and A\BC does not.
    const QString &program = RegistryStore::programKey;
    if (key.compare(program, Qt::CaseInsensitive) == 0)
        return true;
    return key.size() > program.size() && key[program.size()] == u'\\'
           && key.first(program.size()).compare(program, Qt::CaseInsensitive) == 0;
}

// The keys below the program's key as a tree, children in the order they first
// appear in the hive; keys that exist only as a path step are kept too.
struct KeyNode
{
    QString path;
    // Points into the hive given to exportProgramKey(), which has to outlive the tree; null for a
    // mere path step.
    const RegistryText::Key *values = nullptr;
    std::vector<KeyNode> children;

    KeyNode &child(const QString &name)
    {
        // Only the last path step is compared. The spelling met first is kept.
        for (KeyNode &node : children)
            if (node.path.sliced(node.path.lastIndexOf(u'\\') + 1).compare(name, Qt::CaseInsensitive) == 0)
                return node;
        children.push_back(KeyNode{path + u'\\' + name, nullptr, {}});
        return children.back();
    }

    void flatten(RegistryText::Hive &out) const
    {
        RegistryText::Key &key = out.obtain(path);
        // Copied before the children add their own keys to out.
        if (values)
            key = *values;
        for (const KeyNode &node : children)
            node.flatten(out);
    }
};

} // namespace

QByteArray exportProgramKey(const RegistryText::Hive &hive)
{
    KeyNode root{RegistryStore::programKey, nullptr, {}};
    for (const auto &[path, values] : hive) {
        if (!isProgramKey(path))
            continue;
        KeyNode *node = &root;
        const QString relative = path.sliced(RegistryStore::programKey.size());
        for (const QString &name : relative.split(u'\\', Qt::SkipEmptyParts))
            node = &node->child(name);
        node->values = &values;
    }
    RegistryText::Hive ordered;
    root.flatten(ordered);
    return RegistryText::serialize(ordered);
}

QString importProblem(const RegistryText::Parsed &parsed)
{
    if (!parsed.hasHeader)
        return _("The file is not a registry file of the form REGEDIT4.");
    for (const Operation &operation : parsed.operations)
        if (!isProgramKey(operation.key))
            return _("The key '%s' does not belong to Velmorant.", operation.key);
    if (parsed.operations.isEmpty())
        return _("The file holds no settings of Velmorant.");
    return QString();
}

void replaceProgramKey(RegistryStore &store, const RegistryText::Parsed &parsed)
{
    store.apply({Operation::Kind::DeleteKey, RegistryStore::programKey, {}, {}});
    // Created again at once, so the key exists even when no operation follows.
    store.apply({Operation::Kind::CreateKey, RegistryStore::programKey, {}, {}});
    for (const Operation &operation : parsed.operations)
        store.apply(operation);
}

} // namespace RegistryFile
