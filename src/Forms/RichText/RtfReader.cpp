/*
 * Reads RTF into a QTextDocument, keeping text, simple character formats, alignment and allowed
 * links. Reader takes one step at a time: braces push and pop a State, a backslash starts a
 * control sequence, and other characters go where the current destination sends them. Shown text
 * gathers in blockText, with its formats in runs, and reaches the document when the paragraph is
 * flushed. Colours and link targets are stored on the way and looked up by index at that moment.
 */
#include "RtfReader.h"

#include "LinkTargets.h"
#include "Platform/ByteText.h"

#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace RtfReader {

static_assert(maxBlockLength >= 2 * LinkTargets::maxLength, "a detected address fits in one block");

namespace {

// What happens to a group's characters. Text adds them to the paragraph, ColorTable heeds only the
// semicolons, FieldInstruction gathers them for the enclosing field, and Skip and Field drop them.
enum class Destination { Text, Skip, ColorTable, Field, FieldInstruction };

// Destinations whose contents are never shown.
bool isSkippedDestination(QStringView word)
{
    // An unknown word outside this list changes nothing and the text of its group is shown, unless
    // the group is starred. A destination that must stay hidden therefore has to be listed here.
    static const QStringView words[] = {
        u"fonttbl",
        u"stylesheet",
        u"info",
        u"pict",
        u"object",
        u"objdata",
        u"objclass",
        u"result",
        u"header",
        u"headerl",
        u"headerr",
        u"headerf",
        u"footer",
        u"footerl",
        u"footerr",
        u"footerf",
        u"footnote",
        u"annotation",
        u"atnid",
        u"atnauthor",
        u"xe",
        u"tc",
        u"txe",
        u"rxe",
        u"bkmkstart",
        u"bkmkend",
        u"listtable",
        u"listoverridetable",
        u"revtbl",
        u"rsidtbl",
        u"filetbl",
        u"themedata",
        u"colorschememapping",
        u"datastore",
        u"latentstyles",
        u"generator",
        u"nonshppict",
        u"shppict",
        u"shp",
        u"shpinst",
        u"shptxt",
        u"sp",
        u"sn",
        u"sv",
        u"datafield",
        u"formfield",
        u"docvar",
        u"userprops",
        u"xmlnstbl",
        u"author",
        u"operator",
        u"title",
        u"subject",
        u"keywords",
        u"comment",
        u"doccomm",
        u"company",
        u"category",
        u"listtext",
        u"pntext",
        u"pntxta",
        u"pntxtb",
        u"falt",
        u"panose",
        u"leveltext",
        u"levelnumbers",
        u"mmathPr",
        u"pgdsctbl",
        u"template",
        u"buptim",
        u"creatim",
        u"revtim",
        u"printim",
        u"hlinkbase",
        u"background",
        u"ftnsep",
        u"ftnsepc",
        u"ftncn",
        u"aftnsep",
        u"aftnsepc",
        u"aftncn",
    };
    return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

// The format of a run and the key under which its QTextCharFormat is cached. Equality covers all
// fields by itself, while qHash below names them one by one.
struct Format
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // Index into the colour table; an index past its end or an entry without a colour leaves the
    // text in the default colour.
    int color = 0;
    int link = -1; // index into the reader's link targets

    bool operator==(const Format &) const = default;
};

size_t qHash(const Format &f, size_t seed = 0)
{
    return qHashMulti(seed, f.bold, f.italic, f.underline, f.color, f.link);
}

// What a group can change for itself. openGroup pushes a copy and closeGroup drops it, so bold,
// colour, alignment or destination set inside braces end with them.
struct State
{
    Format format;
    Destination destination = Destination::Text;
    bool centred = false;
    int unicodeSkip = 1;
    bool starred = false; // the group began with \*
    int fieldLevel = -1;  // stack index of the enclosing \field group
    QString instruction;  // a \field group's instruction text
    bool instructionTooLong = false;
};

// A run reaches from its start in blockText to the start of the next run, or to the end of the
// text for the last one.
struct Run
{
    qsizetype start;
    Format format;
};

class Reader
{
public:
    Reader(QTextDocument &document, const Options &options) : document(document), options(options), cursor(&document)
    {
        // The first State stands for the text outside all groups and is never removed, so last()
        // is valid throughout. openGroup lets the stack grow to maxDepth + 1 entries at most.
        stack.reserve(maxDepth + 1);
        stack.append(State());
    }

    void run(QStringView rtf)
    {
        text = rtf;
        // One edit block makes the document treat all insertions as a single change.
        cursor.beginEditBlock();
        while (pos < text.size() && !finished)
            step();
        // The last paragraph needs no closing \par: what is still gathered goes in here, also when
        // the text breaks off in the middle of a group.
        flushParagraph(stack.last().centred);
        cursor.endEditBlock();
    }

private:
    State &state() { return stack.last(); }

    void step()
    {
        // Each step uses up at least one character, so the loop in run comes to an end. Braces are
        // handled before the overflow test, because groups beyond the depth limit must still be
        // counted to find where they close; the rest of their contents is dropped.
        const QChar c = text[pos++];
        if (c == u'{') {
            openGroup();
        } else if (c == u'}') {
            closeGroup();
        } else if (overflow > 0) {
            return;
        } else if (c == u'\\') {
            controlSequence();
        } else if (c == u'\r' || c == u'\n') {
            return;
        } else {
            character(c);
        }
    }

    void openGroup()
    {
        pendingSkip = 0;
        // Past the limit only a counter grows, so deep nesting takes no more memory. After three
        // such groups, three closing braces pass before the stack moves again.
        if (overflow > 0 || stack.size() > maxDepth) {
            ++overflow;
            return;
        }
        // The child keeps the destination, so a group inside a skipped one is skipped too, and the
        // fieldLevel, so it can find its field. The star and the instruction text belong to one
        // group alone and start afresh.
        State child = stack.last();
        child.starred = false;
        child.instruction.clear();
        child.instructionTooLong = false;
        stack.append(child);
    }

    void closeGroup()
    {
        pendingSkip = 0;
        if (overflow > 0) {
            --overflow;
            return;
        }
        if (stack.size() <= 1) {
            finished = true; // the document's outermost group has ended
            return;
        }
        stack.removeLast();
        if (stack.size() == 1)
            finished = true; // the document's outermost group has ended
    }

    // A literal character, a \'XX or a \u character; fallback characters after \u are dropped here.
    bool swallowedAsFallback()
    {
        if (pendingSkip > 0) {
            --pendingSkip;
            return true;
        }
        return false;
    }

    void character(QChar c)
    {
        if (swallowedAsFallback())
            return;
        State &s = state();
        switch (s.destination) {
        case Destination::Text: addText(c); break;
        case Destination::ColorTable:
            if (c == u';')
                endColor();
            break;
        case Destination::FieldInstruction: {
            if (s.fieldLevel < 0)
                break;
            // Stored in the State of the \field group and not in the current one, because the
            // instruction's own group is already closed when fieldResult needs the text.
            State &field = stack[s.fieldLevel];
            // The extra 64 leave room for the keyword and the quotes around an address of full
            // length. Beyond that the flag makes fieldResult drop the link, rather than use an
            // address that was cut off.
            if (field.instruction.size() < LinkTargets::maxLength + 64)
                field.instruction += c;
            else
                field.instructionTooLong = true;
            break;
        }
        case Destination::Skip:
        case Destination::Field: break;
        }
    }

    void controlSequence()
    {
        if (pos >= text.size())
            return;
        const QChar c = text[pos];
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            controlWord();
            return;
        }
        ++pos;
        switch (c.unicode()) {
        case u'\'': hexCharacter(); return;
        case u'*': state().starred = true; return;
        case u'~': character(QChar(0xA0)); return;
        case u'_': character(QChar(0x2011)); return;
        // An optional hyphen is not shown, but it still counts as one fallback character.
        case u'-': swallowedAsFallback(); return;
        case u'\n':
        case u'\r':
            // A backslash before a line break means the same as \par.
            if (!swallowedAsFallback())
                paragraph();
            return;
        default:
            // An escaped brace or backslash stands for itself, as does any other printable ASCII
            // symbol not handled above; the remaining characters are dropped, but count as
            // fallback.
            if (c.unicode() > 32 && c.unicode() < 127)
                character(c);
            else
                swallowedAsFallback();
            return;
        }
    }

    void hexCharacter()
    {
        int value = 0;
        int digits = 0;
        // Two digits make one byte: \'e9 gives 14 * 16 + 9 = 233. The loop stops in front of a
        // character that is no hex digit and leaves it to be read next; an incomplete code shows
        // nothing.
        while (digits < 2 && pos < text.size()) {
            const char16_t c = text[pos].unicode();
            int digit = -1;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            if (digit < 0)
                break;
            value = value * 16 + digit;
            ++digits;
            ++pos;
        }
        if (digits == 2)
            character(ByteText::widenByte(uchar(value)));
        else
            swallowedAsFallback();
    }

    void controlWord()
    {
        const qsizetype start = pos;
        while (pos < text.size()
               && ((text[pos] >= u'a' && text[pos] <= u'z') || (text[pos] >= u'A' && text[pos] <= u'Z')))
            ++pos;
        // The word is cut at 32 letters, more than any word known here has, so a cut word matches
        // none of them. pos has still moved past the whole of it.
        const QStringView word = text.mid(start, std::min<qsizetype>(pos - start, 32));
        bool hasParameter = false;
        bool negative = false;
        qint64 parameter = 0;
        // A minus is a sign only before a digit. isDigit also accepts the digits of other scripts,
        // hence the second test for ASCII.
        if (pos < text.size() && text[pos] == u'-' && pos + 1 < text.size() && text[pos + 1].isDigit()
            && text[pos + 1].unicode() < 128) {
            negative = true;
            ++pos;
        }
        while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
            hasParameter = true;
            // Held at 1000000000 after each digit, so that a number of any length cannot overflow.
            parameter = std::min<qint64>(parameter * 10 + (text[pos].unicode() - u'0'), 1'000'000'000);
            ++pos;
        }
        if (negative)
            parameter = -parameter;
        // One blank after the word belongs to it; a second one is text.
        if (pos < text.size() && text[pos] == u' ')
            ++pos;
        handleWord(word, hasParameter, parameter);
    }

    void handleWord(QStringView word, bool hasParameter, qint64 parameter)
    {
        State &s = state();
        // Comes before the fallback test below, because unicodeCharacter makes that test itself
        // and one word would otherwise be counted twice.
        if (word == u"u") {
            unicodeCharacter(parameter);
            return;
        }
        // A control word among the fallback characters counts as one of them and has no effect.
        if (swallowedAsFallback())
            return;
        // Both \b and \b1 switch bold on, and \b0 switches it off.
        const bool on = !hasParameter || parameter != 0;
        if (word == u"par") {
            paragraph();
        } else if (word == u"b") {
            s.format.bold = on;
        } else if (word == u"i") {
            s.format.italic = on;
        } else if (word == u"ul") {
            s.format.underline = on;
        } else if (word == u"ulnone") {
            s.format.underline = false;
        } else if (word == u"cf") {
            s.format.color = int(std::clamp<qint64>(parameter, 0, 255));
        } else if (word == u"plain") {
            // The link stays, since it comes from the enclosing field and not from the character
            // format.
            s.format = Format{false, false, false, 0, s.format.link};
        } else if (word == u"pard") {
            s.centred = false;
        } else if (word == u"qc") {
            s.centred = true;
        } else if (word == u"ql") {
            s.centred = false;
        } else if (word == u"uc") {
            s.unicodeSkip = int(std::clamp<qint64>(parameter, 0, 8));
        } else if (word == u"colortbl") {
            // A new table replaces the old one, and the cached formats go with it because they
            // hold colours looked up in the old table.
            s.destination = s.destination == Destination::Text ? Destination::ColorTable : Destination::Skip;
            colorTable.clear();
            formats.clear();
            colorPending = false;
        } else if (s.destination == Destination::ColorTable) {
            colorComponent(word, parameter);
        } else if (word == u"field") {
            if (s.destination == Destination::Text) {
                s.destination = Destination::Field;
                // The index of this very group. The groups inside copy it, which is how
                // instruction and result reach the same State.
                s.fieldLevel = int(stack.size() - 1);
            } else {
                s.destination = Destination::Skip;
            }
        } else if (word == u"fldinst") {
            s.destination = s.destination == Destination::Field ? Destination::FieldInstruction : Destination::Skip;
        } else if (word == u"fldrslt") {
            fieldResult();
        } else if (s.starred || isSkippedDestination(word)) {
            // Tested after the words above, so a starred group that they handle, such as
            // \*\fldinst, is still read.
            s.destination = Destination::Skip;
        }
    }

    void unicodeCharacter(qint64 parameter)
    {
        if (swallowedAsFallback())
            return;
        const int skip = state().unicodeSkip;
        // RTF writes values above 32767 as negative numbers: -10179 becomes 55357, the first half
        // of a surrogate pair. The halves come in one by one and meet in blockText.
        if (parameter >= -32768 && parameter <= 65535)
            character(QChar(char16_t(parameter < 0 ? parameter + 65536 : parameter)));
        pendingSkip = skip;
    }

    void colorComponent(QStringView word, qint64 parameter)
    {
        const int value = int(std::clamp<qint64>(parameter, 0, 255));
        if (word == u"red")
            pendingColor.setRed(value);
        else if (word == u"green")
            pendingColor.setGreen(value);
        else if (word == u"blue")
            pendingColor.setBlue(value);
        else
            return;
        colorPending = true;
    }

    void endColor()
    {
        // An entry closed without any component is stored without a colour. A table that begins
        // with a semicolon and then gives \red255; has no colour at index 0 and red at index 1.
        // The cap of 256 matches the range \cf is held to.
        if (colorTable.size() < 256)
            colorTable.append(colorPending ? pendingColor : QColor());
        // A cached format may have been made while this index was still missing.
        formats.clear();
        pendingColor = QColor(0, 0, 0);
        colorPending = false;
    }

    // The result of a field: shown only for a HYPERLINK field; linked only to an allowed target.
    void fieldResult()
    {
        State &s = state();
        // A result outside a field, or inside a skipped one, is not shown.
        if (s.destination != Destination::Field || s.fieldLevel < 0) {
            s.destination = Destination::Skip;
            return;
        }
        const State &field = stack[s.fieldLevel];
        const QStringView instruction = QStringView(field.instruction).trimmed();
        if (!instruction.startsWith(u"HYPERLINK", Qt::CaseInsensitive)) {
            s.destination = Destination::Skip;
            return;
        }
        s.destination = Destination::Text;
        // The 9 is the length of HYPERLINK. A quoted target ends at the next quote, and without
        // that quote it is empty and gives no link; an unquoted one ends at the first blank.
        QStringView target = instruction.mid(9).trimmed();
        if (target.startsWith(u'"')) {
            const qsizetype end = target.indexOf(u'"', 1);
            target = end < 0 ? QStringView() : target.mid(1, end - 1);
        } else {
            const qsizetype end = target.indexOf(u' ');
            target = end < 0 ? target : target.first(end);
        }
        // With a refused target the text of the result is still shown, only without a link.
        const QUrl url = field.instructionTooLong ? QUrl() : LinkTargets::parse(target);
        if (url.isValid()) {
            links.append(url);
            s.format.link = int(links.size() - 1);
        }
    }

    void addText(QChar c)
    {
        char16_t u = c.unicode();
        // Control characters are dropped, the tab among them.
        if (u < 32 || u == 127)
            return;
        // Characters with a meaning inside QTextDocument (frames, objects, blocks) never come from a message.
        if (u == 0x2029 || u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC || u == 0xFEFF)
            u = 0xFFFD;
        const Format &format = state().format;
        // A new run starts only where the format changes, so the first run starts at 0 and no run
        // is empty once its character is added.
        if (runs.isEmpty() || !(runs.last().format == format))
            runs.append({blockText.size(), format});
        blockText += QChar(u);
    }

    void paragraph()
    {
        // Inside a skipped group, a colour table or a field's instruction \par has no effect.
        if (state().destination != Destination::Text)
            return;
        flushParagraph(state().centred);
        // The flush fills the block the cursor stands in, and this opens the next one. A text that
        // ends in \par therefore leaves an empty block at the end.
        cursor.insertBlock();
    }

    // A paragraph longer than maxBlockLength goes into the document as several
    // blocks: the view lays out each block as a whole, in time that grows with
    // the square of a run it cannot break.
    void flushParagraph(bool centred)
    {
        // Done on the whole paragraph before it is divided. The length does not change, so the
        // starts of the runs stay right.
        repairSurrogates(blockText);
        QTextBlockFormat blockFormat;
        blockFormat.setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
        qsizetype start = 0;
        qsizetype run = 0;
        // The body runs once even for an empty paragraph, which still needs its alignment.
        do {
            const qsizetype end = blockEnd(start);
            if (start > 0)
                cursor.insertBlock();
            // run is kept from block to block. If a run covers 10 to 50 and the block ends at 30,
            // this pass inserts 10 to 30 and breaks without moving on, and the next pass inserts
            // 30 to 50.
            for (; run < runs.size(); ++run) {
                const qsizetype runEnd = run + 1 < runs.size() ? runs[run + 1].start : blockText.size();
                const qsizetype from = std::max(runs[run].start, start);
                const qsizetype to = std::min(runEnd, end);
                if (to > from)
                    cursor.insertText(blockText.mid(from, to - from), charFormat(runs[run].format));
                if (runEnd > end)
                    break; // the run goes on in the next block
            }
            cursor.setBlockFormat(blockFormat);
            // Only now is the block's text in the document, character for character as in
            // blockText, so offsets found in the slice fit the block.
            if (options.detectLinks && end > start)
                markAddresses(cursor.block().position(), QStringView(blockText).sliced(start, end - start));
            start = end;
        } while (start < blockText.size());
        blockText.clear();
        runs.clear();
    }

    // Where the block that begins at start ends: after the last blank of its
    // second half, else at the limit (never between the halves of a surrogate
    // pair). An address no longer than half the limit thus stays in one block.
    qsizetype blockEnd(qsizetype start) const
    {
        const qsizetype limit = start + maxBlockLength;
        if (blockText.size() <= limit)
            return blockText.size();
        for (qsizetype k = limit - 1; k > start + maxBlockLength / 2; --k)
            if (blockText[k].isSpace())
                return k + 1;
        // Reached only when the text goes on past the limit, so there is a character at limit to
        // look at.
        return blockText[limit - 1].isHighSurrogate() && blockText[limit].isLowSurrogate() ? limit - 1 : limit;
    }

    void markAddresses(int blockPosition, QStringView shown)
    {
        const QList<LinkTargets::Found> found = LinkTargets::find(shown);
        for (const LinkTargets::Found &address : found) {
            QTextCursor range(&document);
            range.setPosition(blockPosition + int(address.start));
            range.setPosition(blockPosition + int(address.start + address.length), QTextCursor::KeepAnchor);
            // The merge keeps bold and italic, but replaces an existing link: where a field's text
            // is itself an address, the address shown is the one that opens.
            range.mergeCharFormat(linkFormat(address.url));
        }
    }

    static void repairSurrogates(QString &s)
    {
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            // A complete pair is stepped over; a half on its own becomes the replacement
            // character, one for one.
            if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                s[i] = QChar(0xFFFD);
        }
    }

    QTextCharFormat linkFormat(const QUrl &url) const
    {
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorHref(url.toString(QUrl::FullyEncoded));
        format.setFontUnderline(true);
        if (options.linkColor.isValid())
            format.setForeground(options.linkColor);
        return format;
    }

    QTextCharFormat charFormat(const Format &key)
    {
        // The cache holds as long as the colour table is unchanged, which is why each change to
        // the table empties it. Links are only added, so their indexes stay good.
        const auto cached = formats.constFind(key);
        if (cached != formats.constEnd())
            return *cached;
        QTextCharFormat format;
        format.setFontWeight(key.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(key.italic);
        format.setFontUnderline(key.underline);
        if (key.color < colorTable.size() && colorTable[key.color].isValid())
            format.setForeground(colorTable[key.color]);
        // Merged last, so the underline and colour of a link win over those of the run.
        if (key.link >= 0)
            format.merge(linkFormat(links[key.link]));
        formats.insert(key, format);
        return format;
    }

    QTextDocument &document;
    const Options &options;
    QTextCursor cursor;
    QStringView text;
    qsizetype pos = 0;
    bool finished = false;
    QList<State> stack;
    // Open groups beyond maxDepth, which have no State of their own.
    qint64 overflow = 0;
    int pendingSkip = 0;
    QList<QColor> colorTable;
    QColor pendingColor{0, 0, 0};
    bool colorPending = false;
    QList<QUrl> links;
    QHash<Format, QTextCharFormat> formats;
    QString blockText;
    QList<Run> runs;
};

} // namespace

void read(QStringView rtf, QTextDocument &document, const Options &options)
{
    // Undo is off while the document is built, so no history of the insertions is kept; afterwards
    // it is as the caller had it.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    Reader(document, options).run(rtf);
    document.setUndoRedoEnabled(undo);
}

} // namespace RtfReader
