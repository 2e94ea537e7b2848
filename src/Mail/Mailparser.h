#pragma once

#include "Mail/LinePack.h"
#include "Platform/Codecs.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class Mail;

// The header field that continuation lines extend.
enum class HeaderFieldKind {
    None = 0,
    Subject = 1,
    ContentType = 2,
    ContentDisposition = 3,
    From = 4,
    To = 5,
    ReplyTo = 6,
    CC = 7
};

// Turns the raw source lines of one message (bytes as they came) into
// the fields of its Mail: sender, recipients, subject and dates, the header
// lines, the decoded body lines and the list of its parts. A line-by-line
// parser, not a full MIME parser: it knows nine header fields, joins folded
// lines, follows nested multipart boundaries (only the innermost open one is
// recognised) and decodes quoted-printable and Base64 text bodies in the
// part's charset.
//
// One parser serves one parse and is then discarded; it holds no lock of its
// own and goes through the mail's locked accessors, so a window may read the
// mail meanwhile. The header and body lines are gathered in the parser and
// handed to the mail at the end: the header lines are those of the source,
// shared with it, not copied.
class MailParser
{
public:
    // Fills the mail (nothing happens without one) and saves it to the mail
    // cache when it is not stored yet.
    void parse(Mail *mail);

private:
    void reset();
    void parseLine();
    void parseHeaderLine();
    void parseHeaderField();
    void appendContinuation();
    void finishHeaderField();
    void endHeaderBlock();
    void parseBodyLine();
    void parseBoundaryLine();
    void storeBodyText(QByteArrayView text, bool soft);
    void appendConverted(QByteArrayView text);
    void setCharset(const QString &charset);
    QByteArray decodeBase64Text();
    void finishPartText();
    void addPart(int firstLine);
    QByteArray getHeaderValue() const;

    bool m_skipToBoundary = false;    // in the preamble of a multipart container
    bool m_afterLastBoundary = false; // in the epilogue of the outermost multipart
    bool m_afterInnerClose = false;   // an inner closing boundary left outer ones open
    Codecs::Base64Decoder m_base64;   // a Base64 group that a text line leaves open waits here
    QByteArray m_utf8Rest;            // a UTF-8 sequence cut by the end of a decoded Base64 line
    QList<QByteArray> m_boundaries;   // "--" + boundary of every open multipart, innermost last
    HeaderFieldKind m_fieldKind = HeaderFieldKind::None;
    QByteArray m_fieldValue;         // the raw value of the open sender, recipient or subject field
    bool m_softBreakPending = false; // the last body line ended in a quoted-printable soft break
    QByteArray m_softJoined;         // the pieces of that logical line so far, unconverted
    bool m_inHeader = true;
    QString m_contentType;
    QString m_contentDisposition;
    QString m_charset;
    bool m_charsetKeepsAscii = true; // ASCII text in m_charset is itself (see Encoding::keepsAscii)
    QString m_transferEncoding;
    Mail *m_mail = nullptr; // not owned
    LinePack m_source;      // the mail's source lines, shared with it
    LinePack m_header;      // lines of m_source
    LinePack m_body;        // the decoded text (see LineCodec)
    qsizetype m_lineIndex = 0;
    QByteArrayView m_line; // line m_lineIndex of m_source
    QByteArray m_scratch;  // a body line with its trailing blank
};
