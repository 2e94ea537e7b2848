#include "Mail/Mailparser.h"

#include "Mail/Lines.h"
#include "Mail/Mail.h"
#include "Mail/MailAddress.h"
#include "Mail/TrimControls.h"
#include "Encoding/Encoding.h"
#include "Platform/StringHelper.h"
#include "Platform/ByteText.h"
#include "Platform/Codecs.h"
#include "Platform/DateTime.h"
#include "Platform/RfcDate.h"

#include <cstring>

namespace {

// Whether the lines from the first on hold nothing above U+0020.
bool isBlankFrom(const LinePack &lines, qsizetype first)
{
    for (qsizetype i = qMax<qsizetype>(first, 0); i < lines.count(); ++i) {
        const QByteArrayView bytes = lines.bytes(i);
        if (lines.isWide(i)) {
            for (qsizetype k = 0; k + 1 < bytes.size(); k += 2) {
                char16_t unit;
                std::memcpy(&unit, bytes.data() + k, 2);
                if (unit > 0x20)
                    return false;
            }
        } else {
            for (const char byte : bytes)
                if (uchar(byte) > 0x20)
                    return false;
        }
    }
    return true;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

char16_t asciiLower(char16_t c) { return (c >= 'A' && c <= 'Z') ? char16_t(c + ('a' - 'A')) : c; }

// Field names and encodings are ASCII; folding only A-Z keeps other units
// (the Kelvin sign, a dotless i) from matching a name.
bool startsWithNoCase(QByteArrayView text, QLatin1StringView lowerPrefix)
{
    if (text.size() < lowerPrefix.size())
        return false;
    for (qsizetype i = 0; i < lowerPrefix.size(); ++i)
        if (asciiLower(text[i]) != lowerPrefix[i].toLatin1())
            return false;
    return true;
}

bool startsWithNoCase(QStringView text, QLatin1StringView lowerPrefix)
{
    if (text.size() < lowerPrefix.size())
        return false;
    for (qsizetype i = 0; i < lowerPrefix.size(); ++i)
        if (asciiLower(text[i].unicode()) != char16_t(uchar(lowerPrefix[i].toLatin1())))
            return false;
    return true;
}

bool equalsNoCase(QStringView text, QLatin1StringView lowerName)
{
    return text.size() == lowerName.size() && startsWithNoCase(text, lowerName);
}

// Removes every byte up to 0x20 (blanks and control characters) at both ends.
QByteArrayView trimByteControls(QByteArrayView bytes)
{
    qsizetype start = 0;
    qsizetype end = bytes.size();
    while (start < end && uchar(bytes[start]) <= 0x20)
        ++start;
    while (end > start && uchar(bytes[end - 1]) <= 0x20)
        --end;
    return bytes.sliced(start, end - start);
}

// How many bytes at the end of decoded UTF-8 begin a sequence that the text
// cuts off (0 when it ends on a whole character). Lead bytes are those the
// UTF-8 decoder reads as leads.
qsizetype incompleteUtf8Tail(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype k = 1; k <= 3 && k <= size; ++k) {
        const uchar byte = uchar(bytes[size - k]);
        if (byte >= 0x80 && byte <= 0xBF)
            continue; // a continuation byte: look further back for its lead
        const qsizetype length = (byte >= 0xC2 && byte <= 0xDF)   ? 2
                                 : (byte >= 0xE0 && byte <= 0xEF) ? 3
                                 : (byte >= 0xF0 && byte <= 0xF3) ? 4
                                                                  : 0;
        return length > k ? k : 0;
    }
    return 0;
}

// At most 200 bytes of the value, from the first byte after the colon and one
// blank ("Reply-To: " is 10 bytes long). Without a blank after the colon the
// value still starts right after it.
QByteArray replyToValue(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    qsizetype start = 10;
    if (colon >= 0) {
        start = colon + 1;
        if (start < line.size() && line[start] == ' ')
            ++start;
    }
    if (start >= line.size())
        return QByteArray();
    return line.sliced(start, qMin<qsizetype>(200, line.size() - start)).toByteArray();
}

} // namespace

void MailParser::parse(Mail *mail)
{
    reset();
    m_mail = mail;
    if (!mail)
        return;

    mail->getBody().clear();
    mail->getHeader().clear();
    mail->getAttachments().clear();

    // Messages for which the protocol supplies no arrival time get the time they were first parsed.
    if (mail->getReceivedDate() <= 0)
        mail->setReceivedDate(DateTime::now());

    m_source = mail->getSource().pack();
    // Room for the text of every line: what the parts do not take is given back.
    m_body.reserve(m_source.count(), m_source.totalBytes() + m_source.count());
    for (m_lineIndex = 0; m_lineIndex < m_source.count(); ++m_lineIndex) {
        m_line = m_source.bytes(m_lineIndex);
        parseLine();
    }
    // A message may end inside a header block (no empty line, no body) or
    // inside a part whose last line still waits for its completion.
    if (m_inHeader)
        finishHeaderField();
    else
        finishPartText();
    m_line = QByteArrayView();
    mail->getHeader().assign(std::move(m_header));
    mail->getBody().assign(std::move(m_body));
    m_header.clear();
    m_body.clear();
    m_source.clear();

    if (mail->getDate() <= 0)
        mail->setDate(mail->getReceivedDate());
    // A mail loaded from the cache is marked stored before it is parsed, so
    // loading never writes the file again.
    if (!mail->isStored())
        mail->save();
}

void MailParser::reset()
{
    m_skipToBoundary = false;
    m_afterLastBoundary = false;
    m_afterInnerClose = false;
    m_fieldKind = HeaderFieldKind::None;
    m_fieldValue.clear();
    m_softBreakPending = false;
    m_softJoined.clear();
    m_boundaries.clear();
    m_inHeader = true;
    m_base64 = Codecs::Base64Decoder();
    m_utf8Rest.clear();
    m_contentType.clear();
    m_contentDisposition.clear();
    setCharset(QString());
    m_transferEncoding.clear();
    m_mail = nullptr;
    m_source.clear();
    m_header.clear();
    m_body.clear();
    m_lineIndex = 0;
    m_line = QByteArrayView();
}

void MailParser::parseLine()
{
    if (m_inHeader)
        parseHeaderLine();
    else
        parseBodyLine();
}

void MailParser::parseHeaderLine()
{
    // A line beginning with white space (or a control character) continues
    // the open field; a line of 0 or 1 characters always ends it.
    if (m_line.size() >= 2 && uchar(m_line[0]) <= 0x20)
        appendContinuation();
    else
        finishHeaderField();
    parseHeaderField();
    const bool blockEnds = m_line.isEmpty(); // a line of blanks does not end the block
    m_header.appendLineOf(m_source, m_lineIndex);
    if (blockEnds)
        endHeaderBlock();
}

QByteArray MailParser::getHeaderValue() const
{
    const qsizetype colon = m_line.indexOf(':');
    if (colon < 0)
        return QByteArray();
    return trimByteControls(m_line.sliced(colon + 1)).toByteArray();
}

void MailParser::parseHeaderField()
{
    // The names are compared over their own length only, so a longer field
    // name beginning with one of them counts as it (CC-List sets CC). Grouped
    // by first letter, which keeps the order in which the names are tried.
    if (m_line.isEmpty())
        return;
    switch (asciiLower(m_line[0])) {
    case 'd':
        if (startsWithNoCase(m_line, QLatin1StringView("date"))) {
            m_mail->setDate(RfcDate::decodeRfcDateTime(ByteText::widen(getHeaderValue())));
            m_fieldKind = HeaderFieldKind::None;
        }
        break;
    case 't':
        if (startsWithNoCase(m_line, QLatin1StringView("to"))) {
            m_fieldValue = getHeaderValue();
            m_fieldKind = HeaderFieldKind::To;
        }
        break;
    case 'f':
        if (startsWithNoCase(m_line, QLatin1StringView("from"))) {
            m_fieldValue = getHeaderValue();
            m_fieldKind = HeaderFieldKind::From;
        }
        break;
    case 's':
        if (startsWithNoCase(m_line, QLatin1StringView("subject"))) {
            m_fieldValue = getHeaderValue();
            m_fieldKind = HeaderFieldKind::Subject;
        }
        break;
    case 'r':
        if (startsWithNoCase(m_line, QLatin1StringView("reply-to"))) {
            m_fieldValue = replyToValue(m_line);
            m_fieldKind = HeaderFieldKind::ReplyTo;
        }
        break;
    case 'c':
        if (startsWithNoCase(m_line, QLatin1StringView("content-transfer-encoding"))) {
            m_transferEncoding = ByteText::widen(getHeaderValue());
            m_fieldKind = HeaderFieldKind::None;
        } else if (startsWithNoCase(m_line, QLatin1StringView("content-type"))) {
            m_contentType = ByteText::widen(getHeaderValue());
            m_fieldKind = HeaderFieldKind::ContentType;
        } else if (startsWithNoCase(m_line, QLatin1StringView("content-disposition"))) {
            m_contentDisposition = ByteText::widen(getHeaderValue());
            m_fieldKind = HeaderFieldKind::ContentDisposition;
        } else if (startsWithNoCase(m_line, QLatin1StringView("cc"))) {
            m_fieldValue = getHeaderValue();
            m_fieldKind = HeaderFieldKind::CC;
        }
        break;
    default: break;
    }
}

void MailParser::appendContinuation()
{
    // The whole line, its leading white space included, extends the open field.
    switch (m_fieldKind) {
    case HeaderFieldKind::Subject:
    case HeaderFieldKind::From:
    case HeaderFieldKind::To:
    case HeaderFieldKind::ReplyTo:
    case HeaderFieldKind::CC: m_fieldValue += m_line; break;
    case HeaderFieldKind::ContentType: m_contentType += ByteText::widen(m_line); break;
    case HeaderFieldKind::ContentDisposition: m_contentDisposition += ByteText::widen(m_line); break;
    case HeaderFieldKind::None: // folded Date and Content-Transfer-Encoding lines are ignored
        break;
    }
}

void MailParser::finishHeaderField()
{
    switch (m_fieldKind) {
    case HeaderFieldKind::Subject: m_mail->setSubject(trimControls(Encoding::decodeHeaderBytes(m_fieldValue))); break;
    // Address fields are split into addresses before their encoded words are decoded.
    case HeaderFieldKind::From: m_mail->setFrom(trimControls(MailAddress::decodeField(m_fieldValue))); break;
    case HeaderFieldKind::To: m_mail->setTo(trimControls(MailAddress::decodeField(m_fieldValue))); break;
    case HeaderFieldKind::ReplyTo: m_mail->setReplyTo(trimControls(MailAddress::decodeField(m_fieldValue))); break;
    case HeaderFieldKind::CC: // not trimmed
        m_mail->setCC(MailAddress::decodeField(m_fieldValue));
        break;
    case HeaderFieldKind::ContentType: {
        const QString charset = StringHelper::getParameter(m_contentType, QStringLiteral("charset"));
        if (!charset.isEmpty())
            setCharset(charset);
        const QString boundary = StringHelper::getParameter(m_contentType, QStringLiteral("boundary"));
        if (!boundary.isEmpty()) {
            m_boundaries.append("--" + ByteText::narrow(boundary));
            m_skipToBoundary = true;
            m_afterLastBoundary = false;
            m_afterInnerClose = false;
        }
        break;
    }
    case HeaderFieldKind::ContentDisposition:
    case HeaderFieldKind::None: break;
    }
    m_fieldKind = HeaderFieldKind::None;
    m_fieldValue.clear();
}

void MailParser::endHeaderBlock()
{
    m_inHeader = false;
    const bool hadType = !m_contentType.isEmpty();
    if (!hadType)
        m_contentType = QStringLiteral("text/plain");

    if (m_boundaries.isEmpty()) { // a single-part message
        m_skipToBoundary = false;
        m_afterLastBoundary = false;
        addPart(0);
    } else {
        // A multipart container (its block declared a boundary) adds no part of
        // its own, nor do the untyped lines after an inner closing boundary.
        if (!m_skipToBoundary && !m_afterLastBoundary && (hadType || !m_afterInnerClose)) {
            m_body.append(QByteArrayView());
            addPart(int(m_body.count() - 1));
        }
        m_afterInnerClose = false;
    }

    if (m_mail->getReplyTo().isEmpty())
        m_mail->setReplyTo(m_mail->getFrom());
    if (m_mail->getTo().isEmpty())
        m_mail->setTo(m_mail->getCC());
}

void MailParser::addPart(int firstLine)
{
    Attachments &parts = m_mail->getAttachments();
    // An empty first part is dropped when a second part begins.
    if (parts.count() == 1 && isBlankFrom(m_body, parts.getFirstLine(0)))
        parts.clear();
    m_mail->setAttachmentType(
        parts.add(firstLine, m_contentType, m_contentDisposition, m_transferEncoding, m_mail->getAttachmentType()));
}

void MailParser::parseBodyLine()
{
    // Only the innermost open boundary is recognised, compared case-sensitively.
    if (!m_boundaries.isEmpty() && m_line.startsWith(m_boundaries.last())) {
        parseBoundaryLine();
        return;
    }
    if (m_skipToBoundary || m_afterLastBoundary)
        return; // preamble or epilogue

    bool soft = false;
    if (equalsNoCase(m_transferEncoding, QLatin1StringView("quoted-printable"))) {
        const QByteArray text = Encoding::decodeQuotedPrintableBytes(m_line, true, soft);
        storeBodyText(text, soft);
    } else if (equalsNoCase(m_transferEncoding, QLatin1StringView("base64"))
               && startsWithNoCase(m_contentType, QLatin1StringView("text"))) {
        storeBodyText(decodeBase64Text(), soft);
    } else {
        // Base64 lines of other parts stay undecoded, for saving the attachment.
        m_scratch.truncate(0);
        m_scratch.append(m_line).append(' ');
        storeBodyText(m_scratch, soft);
    }
}

void MailParser::parseBoundaryLine()
{
    finishPartText();
    m_contentType.clear();
    m_contentDisposition.clear();
    m_inHeader = true;
    m_afterInnerClose = false;
    m_afterLastBoundary = false;

    const QByteArray &boundary = m_boundaries.last();
    if (m_line.size() == boundary.size() + 2 && m_line.endsWith("--")) {
        m_boundaries.removeLast();
        if (m_boundaries.isEmpty()) {
            m_afterLastBoundary = true;
            m_inHeader = false;
        } else {
            m_afterInnerClose = true;
        }
    }
    m_skipToBoundary = false;
    // Each part starts with no transfer encoding of its own (7bit); unlabelled
    // 8-bit text usually shares the charset of the part before, which stays.
    m_transferEncoding.clear();
    m_header.appendLineOf(m_source, m_lineIndex);
}

void MailParser::storeBodyText(QByteArrayView text, bool soft)
{
    // The charset conversion runs over whole logical lines: a line ended by a
    // soft break stays unconverted until the line that completes it arrives.
    // Its pieces gather here, and the body holds an empty line in its place
    // meanwhile, so that joining stays linear however many soft breaks one
    // line has.
    if (!m_softBreakPending) {
        if (soft) {
            m_softJoined.truncate(0);
            m_softJoined.append(text);
            m_body.append(QByteArrayView());
        } else {
            appendConverted(text);
        }
    } else {
        m_softJoined.append(text);
        if (!soft) {
            m_body.removeLast();
            appendConverted(m_softJoined);
            m_softJoined.truncate(0);
        }
    }
    m_softBreakPending = soft;
}

void MailParser::appendConverted(QByteArrayView text)
{
    // ASCII text in a charset that keeps ASCII is its own Latin-1 form.
    if (m_charsetKeepsAscii && QtPrivate::isAscii(QLatin1StringView(text)))
        m_body.append(text);
    else
        LineCodec::append(m_body, Encoding::convertCharsetBytes(text, m_charset));
}

void MailParser::setCharset(const QString &charset)
{
    m_charset = charset;
    m_charsetKeepsAscii = Encoding::keepsAscii(charset);
}

QByteArray MailParser::decodeBase64Text()
{
    // Blanks and other characters outside the alphabet are skipped wherever
    // they stand, so a group of four may run over the end of the line.
    QByteArray text = m_base64.decode(m_line);

    // The decoded pieces are converted one at a time; a UTF-8 character cut
    // by the end of a piece waits for the rest of its bytes.
    if (Encoding::isUtf8Charset(m_charset)) {
        if (!m_utf8Rest.isEmpty())
            text.prepend(m_utf8Rest);
        const qsizetype cut = incompleteUtf8Tail(text);
        m_utf8Rest = text.right(cut);
        text.chop(cut);
    }
    return text;
}

void MailParser::finishPartText()
{
    // Whatever the part's last line still holds back is completed here: a
    // final Base64 group of two or three characters, the bytes of a cut UTF-8
    // character, or the conversion of a line ended by a soft break.
    QByteArray tail = m_utf8Rest;
    tail += m_base64.finish();
    if (m_softBreakPending) {
        m_body.removeLast();
        appendConverted(m_softJoined + tail);
        m_softJoined.truncate(0);
    } else if (!tail.isEmpty()) {
        const QString last = m_body.isEmpty() ? QString() : LineCodec::text(m_body, m_body.count() - 1);
        m_body.removeLast();
        LineCodec::append(m_body, last + Encoding::convertCharsetBytes(tail, m_charset));
    }

    m_utf8Rest.clear();
    m_softBreakPending = false;
}
