#pragma once

#include "Platform/Stores/NamedList.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The registry's model and its REGEDIT4 text form.
//
// Values are strings or 32-bit integers (DWORD). The text form has a "REGEDIT4"
// first line, "[key path]" lines and value lines below them: "name"="text",
// "name"=dword:0000002a, @= for the unnamed value; "[-key]" and "name"=- delete.
// Texts with control characters are written as hex(1): bytes (UTF-8 with a
// terminating zero). Lines end with CR LF; a line ending in '\' continues on
// the next one.
namespace RegistryText {

struct Value
{
    enum class Type { String, DWord };
    Type type = Type::String;
    QString text;
    quint32 number = 0;

    bool operator==(const Value &) const = default;
};

struct Operation
{
    enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind = Kind::CreateKey;
    QString key;  // full path
    QString name; // value name, "" for the unnamed value
    Value value;
};

struct Parsed
{
    bool hasHeader = false;      // the first line is "REGEDIT4"
    QList<Operation> operations; // in file order
    int skippedLines = 0;        // lines not understood, and values of other types
};

Parsed parse(QByteArrayView bytes);

using Key = NamedList<Value>;
using Hive = NamedList<Key>; // keys by full path

// Applies one operation; deleting a key deletes its subkeys too.
void apply(Hive &hive, const Operation &operation);
QByteArray serialize(const Hive &hive);

} // namespace RegistryText
