/*
 * Gathers plain text in append and turns all of it into one RTF document when getRtf asks for it.
 */
#include "PlainDecoder.h"

PlainDecoder::PlainDecoder(bool darkBackground, bool lineBreakPerPiece)
    : Decoder(darkBackground), lineBreakPerPiece(lineBreakPerPiece)
{}

void PlainDecoder::append(const QString &text)
{
    input += text;
    if (lineBreakPerPiece)
        input += u'\n';
}

QString PlainDecoder::getRtf() const
{
    QString rtf;
    rtf.reserve(prologue.size() + header.size() + input.size() + input.size() / 8 + footer.size() + 1);
    rtf += prologue;
    rtf += header;
    for (const QChar c : input) {
        // A CRLF pair yields one paragraph mark: the line feed makes it, the carriage return is
        // dropped.
        if (c.unicode() >= 32)
            appendEscaped(rtf, c);
        else if (c.unicode() == u'\n')
            rtf += paragraphMark;
    }
    rtf += footer;
    rtf += epilogue;
    return rtf;
}
