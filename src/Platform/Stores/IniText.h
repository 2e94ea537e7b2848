#pragma once

#include "Platform/Stores/NamedList.h"
#include "Platform/Stores/StoreFile.h"

// The text form of an ini file: "[section]" lines, "key=value" lines below
// them. Lines are trimmed; comment lines (";"), lines without "=" and lines
// before the first section are dropped; a repeated section continues the first
// one and a repeated key is ignored. Written with CR LF, an empty line after
// each section.
struct IniDocument
{
    using Section = NamedList<QString>;
    NamedList<Section> sections;
    StoreFile::Encoding encoding = StoreFile::Encoding::Utf8;

    static IniDocument parse(QByteArrayView bytes);
    QByteArray serialize() const;
};
