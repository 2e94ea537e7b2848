#pragma once

#include <QStringView>

// The fixed table of HTML character references the preview resolves: the four
// markup characters, the Latin-1 set of HTML 4 and twenty typographic signs.
namespace CharacterReferences {

// The code point of a name (case-sensitive), or -1.
int byName(QStringView name);
// Whether a numeric reference to this code point is resolved.
bool isKnownCodePoint(int codePoint);
// Resolves the text gathered between "&" and ";": "#" and a decimal number,
// "#" and "x", "X" or "$" and a hexadecimal one, or a name; -1 when it does not resolve.
int resolve(QStringView reference);

} // namespace CharacterReferences
