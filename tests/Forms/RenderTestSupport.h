#pragma once

#include "Forms/Preview/controller/HTMLDecoder.h"
#include "Forms/Preview/controller/PlainDecoder.h"
#include "Platform/ByteText.h"
#include "Forms/RichText/LinkTargets.h"
#include "Forms/RichText/RtfReader.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <memory>

// Shared by the rendering tests: from HTML or plain text to RTF to a document,
// and what can be read back from that document.
namespace RenderTest {

inline QString htmlRtf(const QString &html, bool dark = false)
{
    HTMLDecoder decoder(dark);
    decoder.append(html);
    return decoder.getRtf();
}

inline QString plainRtf(const QString &text, bool dark = false)
{
    PlainDecoder decoder(dark, false);
    decoder.append(text);
    return decoder.getRtf();
}

// The RTF of the body alone: what follows the prologue, without the closing brace.
inline QString body(const QString &rtf, bool dark = false)
{
    const QString prologue = PlainDecoder(dark, false).getRtf().chopped(1);
    if (!rtf.startsWith(prologue) || !rtf.endsWith(u'}'))
        return QStringLiteral("<not a document: %1>").arg(rtf.left(200));
    return rtf.mid(prologue.size()).chopped(1);
}

inline std::unique_ptr<QTextDocument> read(const QString &rtf, bool detectLinks = true)
{
    auto document = std::make_unique<QTextDocument>();
    RtfReader::Options options;
    options.detectLinks = detectLinks;
    RtfReader::read(rtf, *document, options);
    return document;
}

// The document's text, paragraphs separated by "\n".
inline QString text(const QTextDocument &document)
{
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        blocks << block.text();
    return blocks.join(u'\n');
}

// The format of the first character of the first occurrence of needle; an
// invalid format when the text does not occur.
inline QTextCharFormat formatOf(const QTextDocument &document, const QString &needle)
{
    const QTextCursor found = document.find(needle, 0, QTextDocument::FindCaseSensitively);
    if (found.isNull())
        return {};
    QTextCursor at(const_cast<QTextDocument *>(&document));
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

struct Anchor
{
    QString text;
    QString href;
};

inline QList<Anchor> anchors(const QTextDocument &document)
{
    QList<Anchor> result;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() && format.anchorHref().isEmpty())
                continue;
            if (!result.isEmpty() && result.last().href == format.anchorHref() && fragment.position() > 0
                && document.characterAt(fragment.position() - 1) != QChar::ParagraphSeparator)
                result.last().text += fragment.text();
            else
                result.append({fragment.text(), format.anchorHref()});
        }
    }
    return result;
}

// Every byte below 128, and every group closed exactly at the end.
inline bool isPureAsciiAndBalanced(const QString &rtf)
{
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char16_t c = rtf[i].unicode();
        if (c >= 128)
            return false;
        if (depth == 0 && i > 0)
            return false; // something after the document's end
        if (c == u'\\') {
            if (i + 1 < rtf.size() && rtf[i + 1].unicode() >= 128)
                return false;
            ++i;
        } else if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            if (--depth < 0)
                return false;
        }
    }
    return depth == 0;
}

// What the reader must show for plain text: the characters as they are, line
// feeds as paragraphs, controls dropped, 128 to 255 read back through windows-1252.
inline QString expectedPlainText(const QString &input)
{
    QString out;
    for (const QChar unit : input) {
        char16_t c = unit.unicode();
        if (c == u'\n') {
            out += u'\n';
            continue;
        }
        if (c < 32 || c == 127)
            continue;
        if (c >= 128 && c <= 255)
            c = ByteText::widenByte(uchar(c)).unicode();
        if (c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC || c == 0xFEFF)
            c = 0xFFFD;
        out += QChar(c);
    }
    // Surrogates count as pairs only inside one paragraph.
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
            out[i] = QChar(0xFFFD);
    }
    return out;
}

// The shown text (paragraphs separated by "\n") is the expected one, except
// that a line longer than RtfReader::maxBlockLength is cut into several lines
// that are no longer than that and together give it whole.
inline ::testing::AssertionResult showsWhole(const QString &shown, const QString &expected)
{
    const QStringList have = shown.split(u'\n');
    const QStringList want = expected.split(u'\n');
    qsizetype h = 0;
    for (qsizetype w = 0; w < want.size(); ++w) {
        QString joined;
        do {
            if (h >= have.size())
                return ::testing::AssertionFailure() << "the shown text ends before line " << w;
            if (have[h].size() > RtfReader::maxBlockLength)
                return ::testing::AssertionFailure() << "shown line " << h << " has " << have[h].size() << " units";
            joined += have[h++];
        } while (joined.size() < want[w].size());
        if (joined != want[w])
            return ::testing::AssertionFailure() << "line " << w << " differs: " << joined.left(80).toStdString();
    }
    if (h != have.size())
        return ::testing::AssertionFailure() << "the shown text has " << have.size() - h << " more lines";
    return ::testing::AssertionSuccess();
}

} // namespace RenderTest
