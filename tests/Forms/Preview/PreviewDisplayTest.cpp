/*
 * Shows mails in the preview and reads the outcome back from the widgets it fills: the text view,
 * the tabs, the image and the error panel. A test adds a mail, asks for it with showMail or
 * showMailPart and waits for the result before checking, because the display is finished later
 * than the call. Two tests hold the cache load at a gate, which fixes the order of a slow load
 * against a newer request or a removal. Tests that display a mail also wait for the collector to
 * become idle before they end. The tab choice and the picture decoding are called directly as
 * well.
 */
#include "PreviewTestSupport.h"

#include "Forms/Preview/controller/PreviewImage.h"
#include "Forms/Preview/controller/PreviewRender.h"
#include "support/ContrastRatio.h"
#include "support/WaitFor.h"

#include "Forms/Theme/DarkTheme.h"

#include <QBuffer>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

namespace {

// Each entry is one string with the part's headers, an empty line and its body, separated by '\n'.
// The split turns the empty line into an empty list entry, and that ends the part's headers. Two
// entries give the mail's headers, --b1, the first part, --b1, the second part, --b1--. A body
// line must not begin with --b1, or it would be read as a delimiter.
QStringList multipart(const QStringList &partHeadersAndBodies)
{
    QStringList lines{QStringLiteral("From: Ann <ann@example.invalid>"), QStringLiteral("Subject: Parts"),
                      QStringLiteral("MIME-Version: 1.0"),
                      QStringLiteral("Content-Type: multipart/mixed; boundary=\"b1\""), QString()};
    for (const QString &part : partHeadersAndBodies) {
        lines << QStringLiteral("--b1");
        lines << part.split(QLatin1Char('\n'));
    }
    lines << QStringLiteral("--b1--");
    return lines;
}

// Encodes a real picture, so a test can recognise it by its size after decoding. The result is a
// single line of Base64 without breaks.
QString base64Png(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

// Every run of text the view shows that reads below 4.5:1 on its background.
QStringList hardToRead(const MessageBrowser &view)
{
    QStringList found;
    // The palette gives the colours of all text whose format sets none.
    const QColor base = view.palette().color(QPalette::Base);
    const QColor text = view.palette().color(QPalette::Text);
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // A run of blanks has no letters to read, so its colours do not count.
            if (fragment.text().trimmed().isEmpty())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // NoBrush means that the format sets no colour. The brush itself would then answer
            // black, which is not what the view draws on a dark palette.
            const QColor colour = format.foreground().style() == Qt::NoBrush ? text : format.foreground().color();
            const QColor back = format.background().style() == Qt::NoBrush ? base : format.background().color();
            // Exactly 4.5 passes. The ratio in the message is rounded to one decimal, so a run at
            // 4.46 is reported as 4.5.
            if (contrast(colour, back) < 4.5)
                found << fragment.text() + QStringLiteral(" (%1)").arg(contrast(colour, back), 0, 'f', 1);
        }
    }
    return found;
}

TEST_F(PreviewFixture, OnADarkViewTheRawHeaderAndTheLinksReadAtFourAndAHalfToOne)
{
    // Set before the first render; hardToRead later takes its default colours from this same
    // palette.
    text.setPalette(DarkTheme::darkPalette());
    const QStringList html{QStringLiteral("From: Ann Example <ann@example.invalid>"), QStringLiteral("Subject: Links"),
                           QStringLiteral("Content-Type: text/html; charset=utf-8"), QString(),
                           QStringLiteral("<p>See <a href=\"https://example.org/\">the offer</a> today.</p>")};
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw header" : "header block");
        header.setChecked(raw);
        // Each pass gets a mail of its own, because a mail already on screen is not rendered again
        // and the raw header might never be looked at.
        Mail *mail = addMail(html, raw ? QStringLiteral("raw") : QStringLiteral("block"));
        preview.showMail(mail);
        waitShown(mail);
        // An empty view has no run that is hard to read, so the link's text must be there before
        // the contrast says anything.
        ASSERT_TRUE(text.toPlainText().contains(QStringLiteral("the offer"))) << text.toPlainText().toStdString();
        const QStringList found = hardToRead(text);
        EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
    }
    EXPECT_TRUE(waitIdle(collector, account, log));
}

TEST_F(PreviewFixture, ShowsThePlainTextOnceWithTheHeaderBlock)
{
    // Braces and backslashes are control characters in RTF, so they show whether the body arrives
    // as plain text. The C++ literal stands for a single backslash.
    Mail *mail = addMail(plainMail(QStringLiteral("Hello"), QStringLiteral("a {brace} and \\backslash")));
    preview.showMail(mail);
    waitShown(mail);
    const QString shown = text.toPlainText();
    EXPECT_EQ(shown.count(QStringLiteral("a {brace} and \\backslash")), 1) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Subject: Hello"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Server '"))) << shown.toStdString();
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("text/plain"));
    EXPECT_FALSE(text.isHidden());
    EXPECT_FALSE(preview.isHtmlShown());
    EXPECT_TRUE(waitIdle(collector, account, log));

    // With no attachment there is no part type to name a tab after. The mail still gets one tab,
    // called Text, and its header block.
    Mail *partless = addMail(headerOnlyMail(QStringLiteral("Header only")));
    ASSERT_EQ(partless->getAttachments().count(), 0);
    preview.showMail(partless);
    waitShown(partless);
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("Text"));
    EXPECT_TRUE(text.toPlainText().contains(QStringLiteral("Subject: Header only")));
    EXPECT_TRUE(waitIdle(collector, account, log));
}

TEST_F(PreviewFixture, AMailOnScreenIsNotRenderedAgainUntilReset)
{
    Mail *mail = addMail(plainMail(QStringLiteral("Once"), QStringLiteral("body")));
    preview.showMail(mail);
    waitShown(mail);
    // The generation goes up when a render starts, so it reveals a second render even where the
    // view would look the same.
    const quint64 generation = preview.getGeneration();
    preview.showMail(mail);
    EXPECT_EQ(preview.getGeneration(), generation) << "a mail on screen starts no render";
    preview.resetMail(mail);
    preview.showMail(mail);
    EXPECT_GT(preview.getGeneration(), generation);
    EXPECT_TRUE(waitIdle(collector, account, log));
}

TEST_F(PreviewFixture, TheNewestRequestWinsOverASlowerOlderOne)
{
    Gate gate;
    Mail *slow = addMail(plainMail(QStringLiteral("Slow"), QStringLiteral("slow body")), QStringLiteral("slow"));
    // The cache receives a copy of all three pieces before the mail is swapped out, so displaying
    // the mail has to load them back. That load stops at the gate and makes this mail the slow
    // one.
    FakeMailCache::File file;
    slow->getSource().copyTo(file.source);
    slow->getHeader().copyTo(file.header);
    slow->getBody().copyTo(file.body);
    cache.putFile(QStringLiteral("slow"), file);
    slow->setStored(true);
    slow->swapOut();
    cache.onLoad = [&gate] { gate.pass(); };
    // Never swapped out, so it can be displayed while the gate is still closed.
    Mail *fast = addMail(plainMail(QStringLiteral("Fast"), QStringLiteral("fast body")));

    preview.showMail(slow);
    // The slow display is certain to be under way only once its load waits at the gate. A newer
    // request made earlier might not overlap with it.
    waitFor([&] { return gate.hasWaiter(); });
    ASSERT_TRUE(gate.hasWaiter());
    preview.showMail(fast);
    waitShown(fast);
    // The older load ends only now. Waiting for the idle collector lets its result arrive first,
    // so the checks below would notice if it replaced the fast mail.
    gate.open();
    ASSERT_TRUE(waitIdle(collector, account, log)) << "every preview thread released its pin";
    EXPECT_TRUE(preview.isCurrentMail(fast));
    EXPECT_TRUE(text.toPlainText().contains(QStringLiteral("fast body")));
    EXPECT_FALSE(text.toPlainText().contains(QStringLiteral("slow body")));
}

TEST_F(PreviewFixture, AMailRemovedWhileItsDisplayRunsIsFreedOnlyAfterwardsOnTheMainThread)
{
    Gate gate;
    Mail *mail = addMail(plainMail(QStringLiteral("Gone"), QStringLiteral("gone body")), QStringLiteral("gone"));
    // As with the slow mail above, the cached copy and the swap-out force a load that stops at the
    // gate, here to keep the display running during the removal.
    FakeMailCache::File file;
    mail->getSource().copyTo(file.source);
    mail->getHeader().copyTo(file.header);
    mail->getBody().copyTo(file.body);
    cache.putFile(QStringLiteral("gone"), file);
    mail->setStored(true);
    mail->swapOut();
    cache.onLoad = [&gate] { gate.pass(); };

    preview.showMail(mail);
    waitFor([&] { return gate.hasWaiter(); });
    ASSERT_TRUE(gate.hasWaiter());
    // A check removes it; the list tells the preview, which forgets what it showed.
    mail->setState(MailState::Deleted);
    account.getMailList().removeDeleted();
    ASSERT_FALSE(account.getMailList().contains(mail));
    preview.clear();
    // Lets a deletion that is already queued run now; otherwise one that came too early could slip
    // past the check for zero.
    QCoreApplication::processEvents();
    EXPECT_EQ(log.mails.load(), 0) << "freed while the display thread reads it";
    gate.open();
    // The wait accepts one or more, the next line exactly one. If the wait runs out, the count is
    // still 0 and fails there.
    waitFor([&] { return log.mails.load() >= 1; });
    EXPECT_EQ(log.mails.load(), 1);
    EXPECT_FALSE(log.offMainThread.load());
    EXPECT_FALSE(preview.isCurrentMail(mail));
    EXPECT_FALSE(text.toPlainText().contains(QStringLiteral("gone body"))) << "a result for a cleared view lands";
    EXPECT_TRUE(waitIdle(collector, account, log));
}

TEST_F(PreviewFixture, AnUnlistedMailIsSkipped)
{
    Mail *mail = addMail(plainMail(QStringLiteral("Skip"), QStringLiteral("skip body")));
    // Answers no for whatever mail is asked about, as if it had left the list before its display
    // began.
    preview.setListedCheck([](Mail *) { return false; });
    preview.showMail(mail);
    // No display will arrive to wait for, so the idle collector marks the moment when the view
    // must still be empty.
    EXPECT_TRUE(waitIdle(collector, account, log));
    EXPECT_FALSE(preview.isCurrentMail(mail));
    EXPECT_TRUE(text.toPlainText().isEmpty());
}

TEST_F(PreviewFixture, SourceTextViewShowsEveryRawLineAndOneTab)
{
    Mail *mail = addMail(multipart({QStringLiteral("Content-Type: text/plain\n\nfirst"),
                                    QStringLiteral("Content-Type: text/html\n\n<b>second</b>")}));
    sourceText.setChecked(true);
    preview.showMail(mail);
    // The mail does not become the current one in this view, so the wait looks for the closing
    // delimiter instead. It is the last raw line, and the lines before it can be checked once it
    // is there.
    waitFor([&] { return text.toPlainText().contains(QStringLiteral("--b1--")); });
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("Text"));
    const QString shown = text.toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Content-Type: multipart/mixed; boundary=\"b1\"")));
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>second</b>")));
    EXPECT_FALSE(preview.isCurrentMail(mail)) << "only a text part makes a mail the shown one";
    EXPECT_TRUE(waitIdle(collector, account, log));
}

TEST_F(PreviewFixture, APlainHtmlPairOpensOnItsHtmlPartAndAPdfShowsItsTypeInRed)
{
    // The parts become tabs 0 to 2: plain text, HTML, PDF. The HTML half of the pair is opened,
    // hence index 1.
    Mail *mail = addMail(multipart({QStringLiteral("Content-Type: text/plain\n\nplain text"),
                                    QStringLiteral("Content-Type: text/html\n\n<p>html <b>text</b></p>"),
                                    QStringLiteral("Content-Type: application/pdf; name=\"r.pdf\"\n"
                                                   "Content-Transfer-Encoding: base64\n\nJVBERg==")}));
    preview.showMail(mail);
    waitShown(mail);
    ASSERT_EQ(tabs.count(), 3);
    EXPECT_EQ(tabs.currentIndex(), 1);
    EXPECT_TRUE(preview.isHtmlShown());
    EXPECT_TRUE(text.toPlainText().contains(QStringLiteral("html text")));

    // A part that is neither text nor picture shows its type in the text view, and its encoded
    // body must stay out of sight.
    preview.showMailPart(mail, 2);
    waitFor([&] { return text.toPlainText().contains(QStringLiteral("application/pdf")); });
    EXPECT_TRUE(text.toPlainText().contains(QStringLiteral("application/pdf")));
    EXPECT_FALSE(text.toPlainText().contains(QStringLiteral("JVBERg")));
    EXPECT_TRUE(waitIdle(collector, account, log));
}

TEST_F(PreviewFixture, PicturesComeFromTheMailsOwnPartsOrShowTheErrorPanel)
{
    // Part 1 holds a whole picture; the few bytes of part 2 are too short to decode into one.
    Mail *mail = addMail(multipart({QStringLiteral("Content-Type: text/plain\n\nsee picture"),
                                    QStringLiteral("Content-Type: image/png; name=\"a.png\"\n"
                                                   "Content-Transfer-Encoding: base64\n\n")
                                        + base64Png(QSize(3, 2)),
                                    QStringLiteral("Content-Type: image/png; name=\"cut.png\"\n"
                                                   "Content-Transfer-Encoding: base64\n\niVBORw0KGgo=")}));
    preview.showMail(mail);
    waitShown(mail);
    preview.showMailPart(mail, 1);
    waitFor([&] { return !image.isHidden(); });
    ASSERT_FALSE(image.pixmap().isNull());
    // Unequal sides would expose swapped or scaled dimensions.
    EXPECT_EQ(image.pixmap().size(), QSize(3, 2));
    EXPECT_TRUE(text.isHidden());

    preview.showMailPart(mail, 2);
    waitFor([&] { return !error.isHidden(); });
    EXPECT_TRUE(image.isHidden());
    EXPECT_EQ(error.text(), QStringLiteral("The image could not be shown, most probably because you need to "
                                           "download the whole e-mail first."));
    EXPECT_TRUE(waitIdle(collector, account, log));
}

// A picture's Base64 with a blank after every character, cut into lines
// anywhere, gives the picture's bytes.
TEST_F(PreviewFixture, APicturesBase64DecodesWhateverBlanksStandBetweenItsLetters)
{
    const QString encoded = base64Png(QSize(3, 2));
    QString spaced;
    // A break follows characters 37, 74, 111 and so on. Since 37 is not a multiple of 4, the
    // breaks cut through Base64 groups at changing places (37 leaves 1, 74 leaves 2), so decoding
    // each line by itself would give wrong bytes.
    for (qsizetype i = 0; i < encoded.size(); ++i)
        spaced += encoded[i] + (i % 37 == 36 ? QStringLiteral(" \n") : QStringLiteral(" "));
    Mail *mail = addMail(multipart({QStringLiteral("Content-Type: text/plain\n\nsee picture"),
                                    QStringLiteral("Content-Type: image/png; name=\"a.png\"\n"
                                                   "Content-Transfer-Encoding: base64\n\n")
                                        + spaced}));
    // Parts count from 0, so 1 is the picture. The expected bytes come from the text without
    // blanks.
    EXPECT_EQ(PreviewRender::decodeBase64Part(*mail, 1), QByteArray::fromBase64(encoded.toLatin1()));
}

TEST(PreviewImageTest, APictureOverTheAllocationLimitIsRefusedBeforeDecoding)
{
    // A PNG whose header claims 60000 x 60000 pixels (14 GB), with no data.
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    // 0000ea60 is 60000 in hexadecimal and stands here twice, for width and height. At four bytes
    // a pixel that asks for 14,400,000,000 bytes.
    png += QByteArray::fromHex("0000ea600000ea600806000000");
    png += QByteArray(4, '\0'); // checksum, not checked first
    // A refusal is a null image, whether the cause is the claimed size, a type of None or bytes
    // that do not fit the type.
    EXPECT_TRUE(PreviewImage::createImage(ImageType::PNG, png).isNull());
    EXPECT_TRUE(PreviewImage::createImage(ImageType::None, png).isNull());
    EXPECT_TRUE(PreviewImage::createImage(ImageType::JPEG, QByteArray("not a picture")).isNull());
}

// One call of chooseTab with its arguments in order and the index it must return.
struct TabCase
{
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char *name;
    QStringList tabs;
    // True when the same mail is shown again. Without it the current index is dropped: 2 leads to
    // 0 in otherMailStartsAtZero.
    bool keep;
    // May lie past the last tab; 7 among three tabs is cut to 2.
    int current;
    // Matters only when an HTML tab follows the plain one; text/plain with a.pdf still opens at 0.
    bool preferHtml;
    int expected;
};

class ChooseTab : public ::testing::TestWithParam<TabCase>
{};

TEST_P(ChooseTab, PicksThePartToOpen)
{
    const TabCase &c = GetParam();
    EXPECT_EQ(PreviewRender::chooseTab(c.tabs, c.keep, c.current, c.preferHtml), c.expected);
}

// The upper-case name makes the HTML cases pass only if case is ignored. The third tab offers a
// valid index outside the pair.
const QStringList pair{QStringLiteral("text/plain"), QStringLiteral("TEXT/HTML"), QStringLiteral("a.pdf")};

// With the same mail and HTML preferred, index 2 stays 2, but index 0 moves to 1, because the
// preference overrides a kept plain tab.
INSTANTIATE_TEST_SUITE_P(
    Tabs, ChooseTab,
    ::testing::Values(
        TabCase{"pairPrefersHtml", pair, false, 0, true, 1}, TabCase{"pairWithoutPreference", pair, false, 0, false, 0},
        TabCase{"attachmentSecond", {QStringLiteral("text/plain"), QStringLiteral("a.pdf")}, false, 0, true, 0},
        TabCase{"sameMailKeepsIndex", pair, true, 2, true, 2},
        TabCase{"sameMailOnPlainTabGoesBackToHtml", pair, true, 0, true, 1},
        TabCase{"otherMailStartsAtZero", pair, false, 2, false, 0},
        TabCase{"keptIndexCutToLastTab", pair, true, 7, false, 2},
        TabCase{"singleTab", {QStringLiteral("Text")}, false, 0, true, 0}),
    [](const auto &info) { return std::string(info.param.name); });
