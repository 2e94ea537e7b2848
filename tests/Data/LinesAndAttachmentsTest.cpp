#include "Mail/Attachments.h"
#include "Mail/Lines.h"

#include <gtest/gtest.h>

namespace {

QStringList range(const Lines &lines, int first, int last)
{
    QStringList target{QStringLiteral("left over")};
    lines.copyRange(target, first, last);
    return target;
}

} // namespace

TEST(Lines, SetTextCutsAtEveryKindOfLineBreakWithoutAnEmptyLastLine)
{
    Lines lines;
    lines.add(QStringLiteral("replaced"));
    lines.setText(QStringLiteral("one\r\ntwo\rthree\n"));
    EXPECT_EQ(lines.count(), 3);
    EXPECT_EQ(lines.get(0), QStringLiteral("one"));
    EXPECT_EQ(lines.get(1), QStringLiteral("two"));
    EXPECT_EQ(lines.get(2), QStringLiteral("three"));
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
    EXPECT_EQ(range(lines, 2, 99), (QStringList{QStringLiteral("third"), QString(), QStringLiteral("fifth")}));
    EXPECT_EQ(range(lines, 4, 2), (QStringList{QStringLiteral("fifth")})) << "last before first: to the end";
    EXPECT_EQ(range(lines, 7, -1), QStringList()) << "a start past the end copies nothing";
    EXPECT_EQ(range(Lines(), -1, -1), QStringList());

    QStringList all;
    lines.copyTo(all);
    EXPECT_EQ(all.size(), 5);
}

struct PartCase
{
    const char *name;
    const char *contentType;
    const char *disposition;
    AttachmentType current;
    const char *type;
    const char *fileName;
    ImageType image;
    AttachmentType result;
};

void PrintTo(const PartCase &c, std::ostream *os) { *os << c.name; }

class AttachmentKinds : public ::testing::TestWithParam<PartCase>
{};

TEST_P(AttachmentKinds, TypeNameImageAndTheMailsAttachmentType)
{
    const PartCase &c = GetParam();
    Attachments parts;
    const AttachmentType result = parts.add(3, QString::fromUtf8(c.contentType), QString::fromUtf8(c.disposition),
                                            QStringLiteral("base64"), c.current);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(parts.getType(0), QString::fromUtf8(c.type));
    EXPECT_EQ(parts.getFileName(0), QString::fromUtf8(c.fileName));
    EXPECT_EQ(parts.getImageType(0), c.image);
    EXPECT_EQ(parts.getEncoding(0), QStringLiteral("base64"));
}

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

TEST(Attachments, PartLinesRunToTheNextPartAndTheLastToTheEnd)
{
    Attachments parts;
    parts.add(0, QStringLiteral("text/plain"), {}, {}, AttachmentType::None);
    parts.add(5, QStringLiteral("text/html"), {}, {}, AttachmentType::None);
    parts.add(9, QStringLiteral("image/png"), {}, {}, AttachmentType::None);
    EXPECT_EQ(parts.count(), 3);
    EXPECT_EQ(parts.getFirstLine(1), 5);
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
