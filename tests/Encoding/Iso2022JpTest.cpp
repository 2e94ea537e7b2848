#include "Encoding/Encoding.h"
#include "IconvTable.h"
#include "TextCases.h"

#include <gtest/gtest.h>

namespace {

struct JpCase
{
    QString input;
    QString expected;
};

} // namespace

TEST(Iso2022Jp, FollowsEscapes)
{
    const JpCase cases[] = {
        {"plain text ~\\", "plain text ~\\"},
        {"", ""},
        {"\x1B$B0!\x1B(BA", units({0x4E9C, 'A'})},
        {"\x1B$@0!", units({0x4E9C})},
        {"\x1B$A0!", units({0x4E9C})},
        {"\x1B$B0!\x1B(J\\~", units({0x4E9C, '\\', '~'})},
        // Other three-unit sequences are dropped and keep the state.
        {"a\x1B(Ib", "ab"},
        {"\x1B$B\x1B(D0!", units({0x4E9C})},
        {"\x1B$(D0!", units({'D', '0', '!'})},                             // ESC $ ( consumed, D read single-byte
        {"\x1B$B\x1B$(D0!", units({Encoding::jisX0208ToUnicode(0x4430)})}, // ... or paired
        // Cut-off sequences and pairs.
        {"ab\x1B$", "ab"},
        {"ab\x1B", "ab"},
        {"\x1B$B0!0", units({0x4E9C})},
        {"\x1B$B0\x1B(B", units({0x301B, Encoding::jisX0208ToUnicode(0x2842)})}, // ESC in a pair
        {"\x1B$B0\x1B(BA", units({0x301B, Encoding::jisX0208ToUnicode(0x2842)})},
        {"\x1B$B\r\n", units({0x0D0A})},
        // Mislabelled EUC-JP: the 8-bit pair is its own value.
        {units({0x1B, '$', 'B', 0xA4, 0xA2}), units({0xA4A2})},
    };
    for (const JpCase &c : cases)
        EXPECT_EQ(Encoding::iso2022JpToUnicode(c.input), c.expected) << describe(c.input);
}

TEST(Iso2022Jp, JisX0208Values)
{
    const std::pair<quint16, char16_t> cases[] = {
        {0x2140, 0x005C},
        {0x2141, 0x301C},
        {0x2142, 0x2016},
        {0x215D, 0x2212},
        {0x2171, 0x00A2},
        {0x2172, 0x00A3},
        {0x224C, 0x00AC},
        {0x2261, 0x2261},
        {0x2121, 0x3000},
        {0x3021, 0x4E9C},
        {0x7426, 0x7199},
        // Codes without a character give themselves.
        {0x2D21, 0x2D21},
        {0x2F21, 0x2F21},
        {0x7427, 0x7427},
        {0x2120, 0x2120},
        {0x217F, 0x217F},
        {0x222F, 0x222F},
        {0xA4A2, 0xA4A2},
        {0x0041, 0x0041},
        {0xFFFF, 0xFFFF},
    };
    for (const auto &[code, unit] : cases)
        EXPECT_EQ(Encoding::jisX0208ToUnicode(code), unit) << std::hex << code;
}

// The whole table against glibc's EUC-JP, one code at a time. glibc gives
// 0x2140 as U+FF3C; the JIS X 0208 mapping table, and we, give U+005C.
TEST(Iso2022Jp, TableMatchesIconv)
{
    IconvReference reference("EUC-JP");
    ASSERT_TRUE(reference.valid());
    int defined = 0;
    for (int row = 0x21; row <= 0x7E; ++row) {
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            const quint16 code = quint16(row << 8 | cell);
            const char euc[2] = {char(row | 0x80), char(cell | 0x80)};
            std::optional<QString> expected = reference.convert(QByteArrayView(euc, 2));
            if (code == 0x2140) {
                ASSERT_EQ(expected, QString(QChar(0xFF3C)));
                expected = QString(QChar(0x005C));
            }
            if (expected)
                ++defined;
            EXPECT_EQ(QString(QChar(Encoding::jisX0208ToUnicode(code))), expected.value_or(QString(QChar(code))))
                << std::hex << code;
        }
    }
    EXPECT_EQ(defined, 6879);
}
