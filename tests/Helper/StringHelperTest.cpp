/*
 * Checks two text helpers against tables of inputs and exact results: one reads a named parameter
 * out of a mail header value, the other writes a byte count with a binary unit. Rows are compared
 * with EXPECT_EQ, so a failing row is reported and the remaining ones still run. The size checks
 * change the default locale of the whole process and set it to C at the end.
 */
#include "Platform/StringHelper.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

struct ParameterCase
{
    const char *text;
    const char *name;
    const char *expected;
};

} // namespace

TEST(StringHelper, GetParameter)
{
    const ParameterCase cases[] = {
        {"text/plain; charset=\"utf-8\"", "charset", "utf-8"},
        {"multipart/mixed; boundary= \"==b1==\"", "boundary", "==b1=="},
        {"attachment; filename=\"my file; v2.txt\"", "filename", "my file; v2.txt"},
        {"text/plain; charset=iso-8859-1 format=flowed", "charset", "iso-8859-1"},
        {"text/plain; charset=us-ascii;format=flowed", "charset", "us-ascii"},
        {"text/plain; CHARSET=Windows-1252", "charset", "Windows-1252"},
        {"attachment; filename=report.pdf", "name", "report.pdf"}, // "name" is found inside "filename"
        {"text/plain; charset=", "charset", ""},
        {"text/plain; charset=\"\"", "charset", ""},
        {"text/plain; charset='koi8-r'", "charset", "koi8-r"},
        {"text/plain; name=O'Brien.txt", "name", "O'Brien.txt"}, // a single quote inside an unquoted value stays
        {"text/plain; name=\"unterminated", "name", "unterminated"},
        {"text/plain", "charset", ""},
        {"text/plain; charset", "charset", ""},
        {"text/plain; charset=\t utf-8", "charset", "utf-8"},
        {"text/plain; x=\"", "x", ""}, // the last character is never skipped, nor taken
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StringHelper::getParameter(QString::fromUtf8(c.text), QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.expected))
            << c.text << " / " << c.name;
    }
}

TEST(StringHelper, FormatSize)
{
    // formatSize takes its decimal sign from the default locale, so the points in the table depend
    // on this.
    QLocale::setDefault(QLocale::c());
    // The unit follows from the byte count before rounding: 1048575 / 1024 is 1023.999, which
    // shows as 1024.00 KiB and not as 1.00 MiB.
    const std::pair<quint64, const char *> cases[] = {
        {0, "0.00 B"},         {512, "512.00 B"},        {1023, "1023.00 B"},
        {1024, "1.00 KiB"},    {1536, "1.50 KiB"},       {1048575, "1024.00 KiB"},
        {1048576, "1.00 MiB"}, {1073741824, "1.00 GiB"}, {5ull * 1073741824 + 536870912, "5.50 GiB"},
    };
    for (const auto &[bytes, expected] : cases)
        EXPECT_EQ(StringHelper::formatSize(bytes), QString::fromLatin1(expected)) << bytes;

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(StringHelper::formatSize(1536), QStringLiteral("1,50 KiB"));
    EXPECT_EQ(StringHelper::formatSize(1023), QStringLiteral("1023,00 B")) << "no group separator";
    // Without this, later tests in the same process would format with German rules.
    QLocale::setDefault(QLocale::c());
}
