#pragma once

#include <QColor>
#include <QStringView>

class QTextDocument;

// Reads the RTF our message converters write into a QTextDocument: groups, the
// colour table, bold, italic, underline, colour, centred paragraphs, \u and \'XX
// characters (the latter through windows-1252) and HYPERLINK fields. Everything
// else is refused: unknown control words are ignored, pictures, objects, other
// fields and unknown destinations are skipped with their contents, and groups
// nested deeper than maxDepth are dropped. Malformed input never fails: what can
// be read is shown.
namespace RtfReader {

constexpr int maxDepth = 32;
// A longer paragraph is shown as several lines, each at most this long, cut
// after a blank where there is one in the second half; the text stays whole.
constexpr qsizetype maxBlockLength = 8192;

struct Options
{
    // Addresses in the text (http, https, mailto) become links.
    bool detectLinks = false;
    // Colour of link text; an invalid colour keeps the text's own colour.
    QColor linkColor;
};

// Replaces the document's content.
void read(QStringView rtf, QTextDocument &document, const Options &options = {});

} // namespace RtfReader
