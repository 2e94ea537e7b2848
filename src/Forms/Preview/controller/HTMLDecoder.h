#pragma once

#include "Decoder.h"

// An HTML part as an RTF document, in one pass: text, bold, italic, underline,
// paragraphs, breaks, rules and links; head, script, style, select and xml
// contents dropped; a fixed table of character references. No layout.
class HTMLDecoder : public Decoder
{
public:
    explicit HTMLDecoder(bool darkBackground);

    // The source arrives line by line; lines are joined without a separator.
    void append(const QString &text) override;
    QString getRtf() const override;

    void convert(QString &output) const;
    static QString decodeEntities(QStringView text);

    static bool isTag(QStringView tagText, QStringView name);
    static bool isClosingTag(QStringView tagText, QStringView name);
    static bool isEmptyTag(QStringView tagText, QStringView name);
};
