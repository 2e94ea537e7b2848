#pragma once

#include "Decoder.h"

// Plain text as an RTF document: one paragraph per line feed, other control
// characters dropped.
class PlainDecoder : public Decoder
{
public:
    PlainDecoder(bool darkBackground, bool lineBreakPerPiece);

    void append(const QString &text) override;
    QString getRtf() const override;

private:
    const bool lineBreakPerPiece;
};
