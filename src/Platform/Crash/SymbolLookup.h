#pragma once

#include <QString>
#include <QtGlobal>

// The texts of the symbols window: a code address typed in hexadecimal and
// where it lies in the program.
namespace SymbolLookup {

struct LocationTexts
{
    QString address;
    QString unitName;
    QString procedureName;
    QString offsetFromProcName;
    QString lineNumber;
    QString moduleName;
};

// The text read as a hexadecimal number (at most 16 digits, nothing else); 0 otherwise.
quintptr parseAddress(const QString &text);

// The address located: full-width address, source file, function, offset (at
// least 8 hex digits), line and module. An address of 0 or one that lies in no
// module gives the text as typed and "?" everywhere else.
LocationTexts showLocation(const QString &text);

// The code address of the caller of the function that calls this, in full
// width; all zeros when the stack has no such entry.
QString initialAddress();

} // namespace SymbolLookup
