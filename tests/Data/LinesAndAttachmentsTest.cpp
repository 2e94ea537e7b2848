/*
 * Checks how text is cut into lines and copied out by range, and how a mail's parts are recorded
 * with their type, shown name, picture kind and line range. Adding a part takes the mail's
 * attachment type so far and returns the new one, which is what the parameterised test compares.
 * File names are tested through that call and also directly through parseFileName, where the
 * encoded forms and a very long header are covered.
 */
#include "Mail/Attachments.h"
#include "Mail/Lines.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

namespace {

QStringList range(const Lines &lines, int first, int last)
{
    // The old entry is in none of the expected lists, so copyRange has to empty its target even
    // when it copies nothing.
    QStringList target{QStringLiteral("left over")};
    lines.copyRange(target, first, last);
    return target;
}

} // namespace

TEST(Lines, SetTextCutsAtEveryKindOfLineBreakWithoutAnEmptyLastLine)
{
    Lines lines;
    lines.add(QStringLiteral("replaced"));
    // The text holds one break of each kind, and the one at the end does not open a fourth line.
    lines.setText(QStringLiteral("one\r\ntwo\rthree\n"));
    EXPECT_EQ(lines.count(), 3);
    EXPECT_EQ(lines.get(0), QStringLiteral("one"));
    EXPECT_EQ(lines.get(1), QStringLiteral("two"));
    EXPECT_EQ(lines.get(2), QStringLiteral("three"));
    // An index outside the list, on either side, gives an empty string and is not an error.
    EXPECT_EQ(lines.get(3), QString());
    EXPECT_EQ(lines.get(-1), QString());

    lines.setText(QStringLiteral("a\n\nb"));
    EXPECT_EQ(lines.count(), 3) << "inner empty lines stay";
    EXPECT_EQ(lines.get(1), QString());
    lines.setText(QStringLiteral("a\n\r\n"));
    EXPECT_EQ(lines.count(), 2) << "LF then CR LF are two breaks";
    lines.setText(QString());
    EXPECT_EQ(lines.count(), 0);
}

TEST(Lines, ReplaceLastAppendsToAnEmptyList)
{
    Lines lines;
    // Both methods return the index of the line they wrote, so replacing in an empty list gives 0,
    // as adding would.
    EXPECT_EQ(lines.replaceLast(QStringLiteral("x")), 0);
    EXPECT_EQ(lines.add(QStringLiteral("y")), 1);
    EXPECT_EQ(lines.replaceLast(QStringLiteral("z")), 1);
    EXPECT_EQ(lines.count(), 2);
    EXPECT_EQ(lines.get(1), QStringLiteral("z"));
}

TEST(Lines, CopyRangeSkipsLeadingEmptyLinesButKeepsTheLastOfTheRange)
{
    Lines lines;
    lines.setText(QStringLiteral("\n\nthird\n\nfifth"));
    ASSERT_EQ(lines.count(), 5);
    EXPECT_EQ(range(lines, -1, -1), (QStringList{QStringLiteral("third"), QString(), QStringLiteral("fifth")}));
    EXPECT_EQ(range(lines, 0, 1), QStringList{QString()});
    // A last line past the end is cut back to the end.
    EXPECT_EQ(range(lines, 2, 99), (QStringList{QStringLiteral("third"), QString(), QStringLiteral("fifth")}));
    EXPECT_EQ(range(lines, 4, 2), (QStringList{QStringLiteral("fifth")})) << "last before first: to the end";
    EXPECT_EQ(range(lines, 7, -1), QStringList()) << "a start past the end copies nothing";
    EXPECT_EQ(range(Lines(), -1, -1), QStringList());

    QStringList all;
    lines.copyTo(all);
    EXPECT_EQ(all.size(), 5);
}

// One part as add receives it, with the outcome expected. The strings are UTF-8, current is the
// mail's attachment type before the part, and result is its type afterwards.
struct PartCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char *name;
    const char *contentType;
    const char *disposition;
    AttachmentType current;
    const char *type;
    const char *fileName;
    ImageType image;
    AttachmentType result;
};

// GoogleTest finds this overload by argument lookup and prints the case by name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const PartCase &c, std::ostream *os) { *os << c.name; }

class AttachmentKinds : public ::testing::TestWithParam<PartCase>
{};

TEST_P(AttachmentKinds, TypeNameImageAndTheMailsAttachmentType)
{
    const PartCase &c = GetParam();
    Attachments parts;
    // The 3 is the line where the part starts, not its index: the first part added has index 0.
    const AttachmentType result = parts.add(3, QString::fromUtf8(c.contentType), QString::fromUtf8(c.disposition),
                                            QStringLiteral("base64"), c.current);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(parts.getType(0), QString::fromUtf8(c.type));
    EXPECT_EQ(parts.getFileName(0), QString::fromUtf8(c.fileName));
    EXPECT_EQ(parts.getImageType(0), c.image);
    EXPECT_EQ(parts.getEncoding(0), QStringLiteral("base64"));
}

// A part that names no file shows its content type instead. A picture gives InlineImage even when
// it is sent as an attachment, but a mail already marked Attachment keeps that type. The picture
// kind can also come from the file name, where the extension counts anywhere in the name but only
// in lower case: archive.png.zip is a PNG, SCAN.JPG is no picture.
INSTANTIATE_TEST_SUITE_P(
    Parts, AttachmentKinds,
    ::testing::Values(
        PartCase{"png_without_name", "image/png", "", AttachmentType::None, "image/png", "image/png", ImageType::PNG,
                 AttachmentType::InlineImage},
        PartCase{"named_by_content_type", "application/pdf; name=report.pdf", "attachment", AttachmentType::None,
                 "application/pdf", "report.pdf", ImageType::None, AttachmentType::Attachment},
        PartCase{"jpeg_as_attachment_is_a_picture", "image/jpeg", "attachment; filename=\"p.jpg\"",
                 AttachmentType::None, "image/jpeg", "p.jpg", ImageType::JPEG, AttachmentType::InlineImage},
        PartCase{"attachment_is_never_lowered", "image/gif", "inline", AttachmentType::Attachment, "image/gif",
                 "image/gif", ImageType::GIF, AttachmentType::Attachment},
        PartCase{"capital_extension_is_no_picture", "application/octet-stream", "inline; filename=SCAN.JPG",
                 AttachmentType::None, "application/octet-stream", "SCAN.JPG", ImageType::None, AttachmentType::None},
        PartCase{"extension_anywhere_in_the_name", "application/zip", "inline; filename=archive.png.zip",
                 AttachmentType::None, "application/zip", "archive.png.zip", ImageType::PNG,
                 AttachmentType::InlineImage},
        PartCase{"capital_initial_disposition_is_not_an_attachment", "application/pdf", "Attachment; name=a.pdf",
                 AttachmentType::None, "application/pdf", "a.pdf", ImageType::None, AttachmentType::None},
        PartCase{"upper_case_disposition_is_an_attachment", "text/plain", "ATTACHMENT", AttachmentType::InlineImage,
                 "text/plain", "text/plain", ImageType::None, AttachmentType::Attachment},
        PartCase{"type_is_lower_cased_and_cut_at_a_blank", "Text/HTML charset=x", "", AttachmentType::None, "text/html",
                 "text/html charset=x", ImageType::None, AttachmentType::None},
        PartCase{"encoded_word_name_is_decoded", "application/pdf",
                 "attachment; filename=\"=?UTF-8?B?w4RyZ2VyLnBkZg==?=\"", AttachmentType::None, "application/pdf",
                 "\xc3\x84rger.pdf", ImageType::None, AttachmentType::Attachment},
        PartCase{"shown_name_is_cut_at_a_tab_only", "Text/Plain\tformat=flowed", "", AttachmentType::None,
                 "text/plain\tformat=flowed", "text/plain", ImageType::None, AttachmentType::None}),
    [](const ::testing::TestParamInfo<PartCase> &info) { return std::string(info.param.name); });

// Names as current mail programs send them: RFC 2231 (charset'language'%XX,
// continued over numbered sections) and RFC 2047 words in a quoted name.
TEST(Attachments, FileNamesAreDecodedFromTheirRfc2231AndRfc2047Forms)
{
    struct Case
    {
        const char *contentType;
        const char *disposition;
        const char *fileName;
    };
    // Sections are joined by number, not by position, and section 0 carries the charset for those
    // after it. A section without a trailing star is taken literally, so "aus%20K.txt" keeps its
    // %20. The single starred form wins over a plain filename, and the content type's name is used
    // when the disposition has none. An invalid escape stays as it is: "100%25%zz.pdf" becomes
    // "100%%zz.pdf". Blanks between two encoded words are dropped.
    const Case cases[] = {
        {"image/png", "attachment; filename*=UTF-8''gr%C3%BC%C3%9Fe.png", "grüße.png"},
        {"image/png", "attachment; filename*0*=UTF-8''gr%C3%BC; filename*1*=%C3%9Fe.png", "grüße.png"},
        {"image/png", "attachment;\t filename*1*=%C3%9Fe.png;\t filename*0*=UTF-8''gr%C3%BC", "grüße.png"},
        {"image/png", "attachment; filename*0=\"long \\\"name\\\" \"; filename*1=\"part;2.png\"",
         "long \"name\" part;2.png"},
        {"text/plain", "attachment; filename*0*=utf-8''Gr%C3%BC%C3%9Fe%20; filename*1=aus%20K.txt",
         "Grüße aus%20K.txt"},
        {"image/png", "attachment; filename=\"old.png\"; filename*=UTF-8''gr%C3%BC%C3%9Fe.png", "grüße.png"},
        {"application/pdf", "attachment; FILENAME*=iso-8859-1'de'%FCbersicht.pdf", "übersicht.pdf"},
        {"application/pdf", "attachment; filename*=''%C3%BC.pdf", "ü.pdf"}, // no charset: UTF-8
        {"application/pdf; name*=UTF-8''%E2%82%AC.pdf", "attachment", "€.pdf"},
        {"application/pdf", "attachment; filename*0=a; filename*2=c.pdf", "a"}, // up to the first gap
        {"application/pdf", "attachment; filename*=UTF-8''100%25%zz.pdf", "100%%zz.pdf"},
        {"image/png", "attachment; filename=\"=?UTF-8?Q?gr=C3=BC?= =?UTF-8?B?w59lLnBuZw==?=\"", "grüße.png"},
        {"image/png", "attachment; filename*0=\"=?UTF-8?Q?gr=C3=BC?=\"; filename*1=\"=?UTF-8?Q?=C3=9Fe.png?=\"",
         "grüße.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.disposition);
        EXPECT_EQ(Attachments::parseFileName(QString::fromUtf8(c.disposition), QString::fromUtf8(c.contentType)),
                  QString::fromUtf8(c.fileName));
    }
}

// A hostile disposition of megabytes: separators without parameters, and
// sections by the thousand, are read in one pass.
TEST(Attachments, AFileNameOfMegabytesIsReadInBoundedTime)
{
    QString disposition = QStringLiteral("attachment") + QStringLiteral("; x").repeated(1000000);
    // The sections run from 999 down to 0, so they arrive in the reverse of the order in which
    // they are joined.
    for (int i = 999; i >= 0; --i)
        disposition += QStringLiteral("; filename*%1*=%2").arg(i).arg(i % 10);
    // The quote is never closed, so the million semicolons after it belong to the value and
    // separate nothing.
    disposition += QStringLiteral("; filename*=\"") + QStringLiteral(";").repeated(1000000);
    QElapsedTimer timer;
    timer.start();
    const QString name = Attachments::parseFileName(disposition, QStringLiteral("application/pdf"));
    // Five seconds is ample for one pass over about four million characters, but not for a scan
    // that starts over at every separator.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(name, QStringLiteral(";").repeated(1000000)) << "the whole form, unclosed quote and all, wins";
}

TEST(Attachments, PartLinesRunToTheNextPartAndTheLastToTheEnd)
{
    Attachments parts;
    parts.add(0, QStringLiteral("text/plain"), {}, {}, AttachmentType::None);
    parts.add(5, QStringLiteral("text/html"), {}, {}, AttachmentType::None);
    parts.add(9, QStringLiteral("image/png"), {}, {}, AttachmentType::None);
    EXPECT_EQ(parts.count(), 3);
    EXPECT_EQ(parts.getFirstLine(1), 5);
    // A part ends one line before the next begins: 5 - 1 = 4, and 9 - 1 = 8 for the second. The
    // last part has no successor and gives -1, which copyRange reads as "to the end".
    EXPECT_EQ(parts.getLastLine(0), 4);
    EXPECT_EQ(parts.getLastLine(1), 8);
    EXPECT_EQ(parts.getLastLine(2), -1);
    EXPECT_EQ(parts.getFirstLine(3), 1);
    EXPECT_EQ(parts.getFirstLine(-1), 1);
    EXPECT_EQ(parts.getLastLine(3), -1);
    EXPECT_EQ(parts.getType(3), QString());
    EXPECT_EQ(parts.getImageType(-1), ImageType::None);

    parts.clear();
    EXPECT_EQ(parts.count(), 0);
}
