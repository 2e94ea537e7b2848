#include "Encoding/Encoding.h"
#include "TextCases.h"

#include <gtest/gtest.h>

namespace {

struct HeaderCase
{
    QString value;
    QString expected;
};

} // namespace

TEST(DecodeHeaderText, EncodedWords)
{
    const HeaderCase cases[] = {
        // Plain values are read as UTF-8.
        {"", ""},
        {"Hello", "Hello"},
        {widened("caf\xC3\xA9"), u16(u"caf\u00E9")},
        {widened("\xE9"
                 "ab"),
         u16(u"\uFFFDab")}, // a windows-1252 é is a broken sequence: "ab" stays
        // Q and B, either case of the letter; '_' is a blank in Q words.
        {"=?utf-8?Q?a?=", "a"},
        {"=?utf-8?q?a_b?=", "a b"},
        {"=?UTF-8?B?w6k=?=", u16(u"\u00E9")},
        {"=?utf-8?b?R3LDvMOfZSBhdXMgS8O2bG4=?=", u16(u"Gr\u00FC\u00DFe aus K\u00F6ln")},
        {"=?iso-8859-1?Q?Caf=E9?=", u16(u"Caf\u00E9")},
        {"=?ISO-8859-15?Q?=A4?=", u16(u"\u20AC")},
        {"=?ISO-2022-JP?B?GyRCMCEbKEI=?=", u16(u"\u4E9C")},
        // A B word in UTF-8 whose byte 0x82 arrives as U+201A still gives the euro sign.
        {"=?UTF-8?B?4oKs?=", u16(u"\u20AC")},
        // windows-1250 byte 0x8C is Ś whether it came escaped or through Base64.
        {"=?windows-1250?Q?=8C?=", u16(u"\u015A")},
        {"=?windows-1250?B?jA==?=", u16(u"\u015A")},
        // Blank text between and before words vanishes; other text stays raw.
        {"=?utf-8?Q?a?= =?utf-8?Q?b?=", "ab"},
        {"=?utf-8?Q?a?=\r\n\t=?utf-8?Q?b?=", "ab"},
        {"  =?utf-8?Q?a?=", "a"},
        {"Re: =?utf-8?Q?a?=", "Re: a"},
        {"=?utf-8?Q?a?=, =?utf-8?Q?b?=", "a, b"},
        {widened("caf\xC3\xA9 =?utf-8?Q?a?="), u16(u"caf\u00C3\u00A9 a")},
        // Text after the last word is read as UTF-8.
        {widened("=?utf-8?Q?a?= caf\xC3\xA9"), u16(u"a caf\u00E9")},
        {"=?utf-8?Q?a?=b", "ab"},
        // Unknown charsets give their bytes one character each.
        {"=?x-unknown?B?6UE=?=", u16(u"\u00E9A")},
        {"=?koi8-r?Q?=E9?=", u16(u"\u00E9")},
        {"=??Q?a?=", "a"},
        // Malformed words.
        {"Re: =?utf-8?X?abc?=", "Re: =?utf-8?X?abc?="},
        {"=?utf-8?Q?a?= =?utf-8?X?b?=", "a =?utf-8?X?b?="},
        {"=?utf-8?"
         "?a?=",
         "=?utf-8?"
         "?a?="},
        {"=?utf-8?Q?abc", "abc"},
        {"Subject =?utf-8?Q?", "Subject =?utf-8?Q?"},
        {"a =?", "a =?"},
        {"=?utf-8?", "=?utf-8?"},
        {"=?utf-8?Q?ab=?=", "ab"},
        {"=?utf-8?Q?ab=4?=", "ab"},
        {"=?utf-8?B?\?\?\?\?=", ""},           // \? keeps the compiler from seeing trigraphs
        {"=?utf-8?B?*w6k*?=", u16(u"\u00E9")}, // characters outside Base64 are skipped
    };
    for (const HeaderCase &c : cases)
        EXPECT_EQ(Encoding::decodeHeaderText(c.value), c.expected) << describe(c.value);
}
