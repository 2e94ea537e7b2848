#pragma once

#include <QChar>
#include <QString>

// Base of the converters that turn a message part into one RTF document for the
// preview: owns the document's pieces, writes the prologue with the colour table
// and the epilogue, and escapes text. Every document it writes is pure ASCII.
class Decoder
{
public:
    // Colour numbers of the table in the prologue (\cfN).
    enum RtfColorIndex { ColorDefault = 0, ColorGrey7 = 7, ColorGrey12 = 12, ColorRed = 16, ColorGreen = 17 };

    explicit Decoder(bool darkBackground);
    virtual ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // "\par" and a line feed.
    static const QString paragraphMark;

    // Appends ready RTF text (control words and escaped characters) to the header block.
    void appendHeader(const QString &rtf);

    static QString escapeChar(QChar c);
    static QString escape(QStringView text);
    // Appends the escaped form of one code unit; the converters' fast path.
    static void appendEscaped(QString &out, QChar c);
    static void appendEscaped(QString &out, QStringView text);

    virtual void append(const QString &text) = 0;
    virtual QString getRtf() const = 0;

protected:
    QString input;
    QString prologue;
    QString epilogue;
    QString header;
    QString footer;
};
