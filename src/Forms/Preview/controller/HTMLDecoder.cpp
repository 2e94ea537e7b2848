/*
 * Turns HTML source into the body of an RTF document in a single pass over its characters. One
 * state machine reads them: it is inside a tag, inside a character reference or in text. Visible
 * text gathers, already escaped, in a pending buffer, and the tags decide when that buffer moves
 * to the output and whether a paragraph mark follows. The tag handlers share a count of breaks,
 * which keeps empty lines few, and a depth of dropped elements, which keeps hidden contents out.
 * The tag tests and the reference decoding hold no state and can be called on their own.
 */
#include "HTMLDecoder.h"

#include "CharacterReferences.h"
#include "Platform/StringHelper.h"

namespace {

bool isReferenceChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'#';
}

// Only these targets are kept; everything else (javascript:, file:, data:...) is dropped.
bool isAcceptedLinkTarget(const QString &target)
{
    return target.startsWith(QLatin1String("http:")) || target.startsWith(QLatin1String("https:"))
           || target.startsWith(QLatin1String("mailto:"));
}

// Narrows the view from both ends past characters below 33, the control characters and the blank.
// A no-break space (160) stays. For text made of such characters alone start runs up to end and
// the view is empty.
QStringView trimmedBelow33(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() < 33)
        ++start;
    while (end > start && text[end - 1].unicode() < 33)
        --end;
    return text.mid(start, end - start);
}

// One conversion's state.
class Converter
{
public:
    explicit Converter(QString &output) : output(output) {}

    void run(QStringView source)
    {
        for (const QChar c : source)
            step(c);
        // Text after the last tag is still pending here. A skipped element left open, or a closing
        // html tag, keeps skipDepth above 0 and suppresses it.
        if (skipDepth == 0 && !pending.isEmpty()) {
            output += QLatin1String("\\cf0 ");
            output += pending;
            output += Decoder::paragraphMark;
        }
    }

private:
    void step(QChar c)
    {
        // Tag text is collected raw up to the next '>', so '<' and '&' have no special meaning in
        // it. References in a link target are decoded later, in closeLink.
        if (inTag) {
            if (c == u'>') {
                inTag = false;
                handleTag();
            } else {
                tagText += c;
            }
            return;
        }
        if (c == u'<') {
            tagText.clear();
            inTag = true;
            return;
        }
        if (inReference) {
            if (isReferenceChar(c)) {
                referenceText += c;
            } else if (c == u';') {
                inReference = false;
                addReference(CharacterReferences::resolve(referenceText));
            } else {
                // Not a reference after all: the text goes in as it was written.
                inReference = false;
                pending += u'&';
                Decoder::appendEscaped(pending, referenceText);
                Decoder::appendEscaped(pending, c);
            }
            return;
        }
        if (c == u'&') {
            referenceText.clear();
            inReference = true;
            return;
        }
        if (c == u' ') {
            // Runs of blanks shrink to one, and a blank at the start of a block is dropped.
            // Formatting tags do not reset the flag: in "a <b> b" the second blank is dropped
            // although "\b " was added in between.
            if (skipDepth > 0 || lastBlank || pending.isEmpty())
                return;
            pending += u' ';
            lastBlank = true;
            return;
        }
        if (skipDepth > 0 || c.unicode() < 33)
            return;
        Decoder::appendEscaped(pending, c);
        lastBlank = false;
        breakCount = 0;
        anyText = true;
    }

    // Adds a resolved character as visible text. A negative code point adds nothing and leaves the
    // blank and break state as it was.
    void addReference(int codePoint)
    {
        if (codePoint < 0)
            return;
        Decoder::appendEscaped(pending, QChar(char16_t(codePoint)));
        lastBlank = false;
        breakCount = 0;
        anyText = true;
    }

    void writePending() { output += pending; }

    // Limits repeated breaks. For "a<br><br><br>b" breakCount is 0, 1 and 2 at the three tags, so
    // the first two write a mark and the third writes none.
    void writeBreakIfFew()
    {
        if (breakCount <= 1)
            output += Decoder::paragraphMark;
    }

    // Text of a list item, a table row or a heading stands on lines of its own:
    // one break after visible text, none after another break or at the start.
    void endBlock()
    {
        writePending();
        // In "<li>a</li><li>b</li>" the closing tag after "a" finds breakCount 0 and writes a
        // mark; the opening tag after it finds 1 and writes none.
        if (breakCount == 0 && anyText)
            output += Decoder::paragraphMark;
        commonEnd();
    }

    // Closing div and tr have their row in the tag table already.
    static bool isBlockStart(QStringView tag)
    {
        return HTMLDecoder::isTag(tag, u"div") || HTMLDecoder::isTag(tag, u"tr") || isBlock(tag, false);
    }
    static bool isBlockEnd(QStringView tag) { return isBlock(tag, true); }

    // Lists, their items, tables and headings.
    static bool isBlock(QStringView tag, bool closing)
    {
        static constexpr QStringView names[] = {u"ul", u"ol", u"li", u"table", u"h1",
                                                u"h2", u"h3", u"h4", u"h5",    u"h6"};
        for (const QStringView name : names)
            if (closing ? HTMLDecoder::isClosingTag(tag, name) : HTMLDecoder::isTag(tag, name))
                return true;
        return false;
    }

    // Either end of a table cell: the cells of a row are kept apart by a blank.
    static bool isCell(QStringView tag)
    {
        using H = HTMLDecoder;
        return H::isTag(tag, u"td") || H::isClosingTag(tag, u"td") || H::isTag(tag, u"th")
               || H::isClosingTag(tag, u"th");
    }

    // Callers have to write pending first if its text is to be kept, since it is cleared here.
    // Setting lastBlank keeps the first cell of a row from putting a blank in front.
    void commonEnd()
    {
        pending.clear();
        ++breakCount;
        lastBlank = true;
    }

    void handleTag()
    {
        const QStringView tag(tagText);
        using H = HTMLDecoder;
        if (H::isTag(tag, u"b") || H::isTag(tag, u"strong")) {
            pending += QLatin1String("\\b ");
        } else if (H::isClosingTag(tag, u"b") || H::isClosingTag(tag, u"strong")) {
            pending += QLatin1String("\\b0 ");
        } else if (H::isTag(tag, u"u")) {
            pending += QLatin1String("\\ul ");
        } else if (H::isClosingTag(tag, u"u")) {
            pending += QLatin1String("\\ulnone ");
        } else if (H::isTag(tag, u"em")) {
            pending += QLatin1String("\\i ");
        } else if (H::isClosingTag(tag, u"em")) {
            pending += QLatin1String("\\i0 ");
        } else if (H::isTag(tag, u"hr") || H::isEmptyTag(tag, u"hr")) {
            // Pending text gets a line of its own above the rule; if it is blank, commonEnd drops
            // it. The rule ends its centred paragraph itself and resets the paragraph format with
            // \pard.
            if (!trimmedBelow33(pending).isEmpty()) {
                writePending();
                output += Decoder::paragraphMark;
            }
            output += QLatin1String("\\qc ---------------------------------------- \\par\\pard\n");
            commonEnd();
        } else if (H::isClosingTag(tag, u"div") || H::isTag(tag, u"p") || H::isClosingTag(tag, u"p")
                   || H::isTag(tag, u"br") || H::isEmptyTag(tag, u"br") || H::isClosingTag(tag, u"br")
                   || H::isClosingTag(tag, u"tr")) {
            writePending();
            writeBreakIfFew();
            // A closing p adds a mark of its own, whatever breakCount says: "a</p>" ends with two.
            if (H::isClosingTag(tag, u"p"))
                output += Decoder::paragraphMark;
            commonEnd();
        } else if (isBlockStart(tag) || isBlockEnd(tag)) {
            endBlock();
        } else if (H::isTag(tag, u"a")) {
            // The text before the link has to leave pending first, because closeLink takes what is
            // pending as the link's text. A refused target becomes empty, and closeLink then
            // writes the text alone.
            writePending();
            writeBreakIfFew();
            linkTarget = StringHelper::getParameter(tagText, QStringLiteral("href"));
            if (!isAcceptedLinkTarget(linkTarget))
                linkTarget.clear();
            commonEnd();
        } else if (H::isTag(tag, u"body")) {
            // The body shows even if a head, style or script element before it was left unclosed.
            skipDepth = 0;
        } else if (H::isTag(tag, u"xml") || H::isTag(tag, u"head") || H::isTag(tag, u"script")
                   || H::isTag(tag, u"select") || H::isTag(tag, u"style") || H::isClosingTag(tag, u"html")) {
            // Skipped elements nest: "<head><style></style></head>" takes skipDepth through 1, 2,
            // 1 and 0. A closing html tag counts up too, so that text after the end of the page is
            // dropped.
            writePending();
            writeBreakIfFew();
            ++skipDepth;
            commonEnd();
        } else if (H::isClosingTag(tag, u"xml") || H::isClosingTag(tag, u"head") || H::isClosingTag(tag, u"script")
                   || H::isClosingTag(tag, u"select") || H::isClosingTag(tag, u"style")) {
            // A stray closing tag must not take the depth to -1, or the next skipped element would
            // raise it to 0 and show its contents. Pending is cleared because tags and references
            // inside the element may have added to it.
            if (skipDepth > 0)
                --skipDepth;
            pending.clear();
        } else if (isCell(tag)) {
            if (!lastBlank) {
                pending += u' ';
                lastBlank = true;
            }
        } else if (H::isClosingTag(tag, u"a")) {
            closeLink();
            commonEnd();
        }
    }

    // Writes the link's text and then its target on the same line. Text that equals the target,
    // ignoring case, is left out, since it would appear twice. With neither text nor target
    // nothing is written.
    void closeLink()
    {
        const QString target = HTMLDecoder::decodeEntities(linkTarget);
        if (!pending.isEmpty() && pending.compare(target, Qt::CaseInsensitive) != 0) {
            output += QLatin1String("\\cf7\\ul ");
            output += pending;
            output += QLatin1String("\\ulnone\\cf0  ");
        }
        if (!target.isEmpty()) {
            Decoder::appendEscaped(output, target);
            output += Decoder::paragraphMark;
        } else if (!pending.isEmpty()) {
            output += Decoder::paragraphMark;
        }
        // Cleared so that a closing tag without an opening one cannot write this target again.
        linkTarget.clear();
    }

    QString &output;
    // RTF of the current block not yet written: escaped text and formatting words.
    QString pending;
    QString tagText;
    bool inTag = false;
    QString referenceText;
    bool inReference = false;
    QString linkTarget;
    bool lastBlank = false;
    // Breaks since the last visible character, counted whether or not they wrote a mark.
    qint64 breakCount = 0;
    bool anyText = false; // a visible character was added
    // Number of open elements whose contents are dropped; text is taken in at 0.
    qint64 skipDepth = 0;
};

bool isTagSpace(QChar c)
{
    // Tab to carriage return, blank, 133, 160 and the Unicode space, line and paragraph separators.
    return c.isSpace();
}

} // namespace

HTMLDecoder::HTMLDecoder(bool darkBackground) : Decoder(darkBackground) {}

void HTMLDecoder::append(const QString &text) { input += text; }

QString HTMLDecoder::getRtf() const
{
    QString rtf;
    // An estimate that adds a quarter of the input for escapes and formatting words, to keep
    // reallocations rare. The string still grows if that is too little.
    rtf.reserve(prologue.size() + header.size() + input.size() + input.size() / 4 + footer.size() + 1);
    rtf += prologue;
    rtf += header;
    convert(rtf);
    rtf += footer;
    rtf += epilogue;
    return rtf;
}

// Each call gets a fresh Converter, so calls do not affect one another. The result is appended to
// what output already holds.
void HTMLDecoder::convert(QString &output) const { Converter(output).run(input); }

// Replaces character references without RTF escaping, as closeLink needs for a target it compares
// and then escapes itself. An '&' that starts no reference is put back: in "a&b=c" the '=' ends
// the attempt and the text comes out unchanged. A reference that does not resolve is left out.
QString HTMLDecoder::decodeEntities(QStringView text)
{
    QString out;
    out.reserve(text.size());
    QString reference;
    bool inReference = false;
    for (const QChar c : text) {
        if (!inReference) {
            if (c == u'&') {
                reference.clear();
                inReference = true;
            } else {
                out += c;
            }
        } else if (isReferenceChar(c)) {
            reference += c;
        } else if (c == u';') {
            inReference = false;
            const int codePoint = CharacterReferences::resolve(reference);
            if (codePoint >= 0)
                out += QChar(char16_t(codePoint));
        } else {
            inReference = false;
            out += u'&';
            out += reference;
            out += c;
        }
    }
    return out;
}

// Requires the end of the text or a space after the name, so "b" matches "b" and "b class=x" but
// not "br". "br /" matches here; "br/" is left to isEmptyTag.
bool HTMLDecoder::isTag(QStringView tagText, QStringView name)
{
    if (tagText.size() < name.size() || !tagText.startsWith(name, Qt::CaseInsensitive))
        return false;
    return tagText.size() == name.size() || isTagSpace(tagText[name.size()]);
}

// Matches exactly a slash and the name, such as "/p". Testing the size first also makes the access
// to the first character valid for empty tag text.
bool HTMLDecoder::isClosingTag(QStringView tagText, QStringView name)
{
    return tagText.size() == name.size() + 1 && tagText[0] == u'/'
           && tagText.mid(1).compare(name, Qt::CaseInsensitive) == 0;
}

bool HTMLDecoder::isEmptyTag(QStringView tagText, QStringView name)
{
    return tagText.size() == name.size() + 1 && tagText.endsWith(u'/')
           && tagText.first(name.size()).compare(name, Qt::CaseInsensitive) == 0;
}
