/*
 * Tests the read-only mail view from RTF input to the links it reports. Each text goes in through
 * showRtf; the tests then examine the resulting document, or send mouse events to the viewport and
 * watch the linkClicked signal. Throughout, a link may be reported but must not change the page,
 * and no resource may be loaded by address.
 */
#include "Forms/Preview/MessageBrowser.h"
#include "RenderTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace RenderTest;

namespace {

// Clicks the middle of the first character of needle, as the user would.
void click(MessageBrowser &browser, const QString &needle)
{
    const QTextCursor found = browser.document()->find(needle);
    // Leaves only this helper, not the calling test, which notices the missing click by its signal
    // count.
    ASSERT_FALSE(found.isNull());
    QTextCursor at(browser.document());
    // The cursor stands behind the first character, so its rectangle marks that character's right
    // edge and two pixels to the left is inside it. For "example" at position 13 the cursor is at
    // 14 and the point falls on the "e".
    at.setPosition(found.selectionStart() + 1);
    const QRect rect = browser.cursorRect(at);
    const QPointF point(rect.left() - 2, rect.center().y());
    const QPointF global = browser.viewport()->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The viewport receives the mouse events of a scroll area, and cursorRect uses its coordinates
    // too.
    QApplication::sendEvent(browser.viewport(), &press);
    // On release the button is named as the cause but no longer as held down, hence NoButton for
    // the state.
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(browser.viewport(), &release);
}

} // namespace

TEST(MessageBrowser, ShowsTheDocumentReadOnly)
{
    MessageBrowser browser;
    browser.showRtf(htmlRtf(QStringLiteral("<b>Hello</b> world")));
    EXPECT_TRUE(browser.isReadOnly());
    // The RTF made from HTML ends in a line break, while the plain one below does not.
    EXPECT_EQ(browser.toPlainText(), QStringLiteral("Hello world\n"));
    EXPECT_EQ(formatOf(*browser.document(), QStringLiteral("Hello")).fontWeight(), QFont::Bold);
    browser.showRtf(plainRtf(QStringLiteral("second")));
    EXPECT_EQ(browser.toPlainText(), QStringLiteral("second"));
    // The cursor is back at the start, so a new mail is read from its top.
    EXPECT_EQ(browser.textCursor().position(), 0);
}

TEST(MessageBrowser, ClickReportsAllowedLinksAndNavigatesNowhere)
{
    MessageBrowser browser;
    browser.resize(600, 300);
    // The click needs a laid-out text of known size to hit the right character.
    browser.show();
    QSignalSpy clicked(&browser, &MessageBrowser::linkClicked);
    browser.showRtf(plainRtf(QStringLiteral("open https://example.org/page now")));
    click(browser, QStringLiteral("example"));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toUrl(), QUrl(QStringLiteral("https://example.org/page")));
    // QTextBrowser by itself would follow the link and set its source; an empty source and the
    // same text show that it did not.
    EXPECT_TRUE(browser.source().isEmpty());
    EXPECT_EQ(browser.toPlainText(), QStringLiteral("open https://example.org/page now"));

    // A target that is not ours to open is never reported, however it got there.
    emit browser.anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
    emit browser.anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_EQ(clicked.count(), 1);
}

// The same text is shown again after the setting changes, because detection is tested as part of
// showRtf.
TEST(MessageBrowser, LinkDetectionFollowsTheSetting)
{
    MessageBrowser browser;
    const QString rtf = plainRtf(QStringLiteral("see mailto:me@example.org"));
    browser.setDetectLinks(false);
    browser.showRtf(rtf);
    EXPECT_TRUE(anchors(*browser.document()).isEmpty());
    browser.setDetectLinks(true);
    browser.showRtf(rtf);
    ASSERT_EQ(anchors(*browser.document()).size(), 1);
    EXPECT_EQ(anchors(*browser.document())[0].href, QStringLiteral("mailto:me@example.org"));
}

// Tries four kinds of address with three resource types each, twelve requests in all, and expects
// an invalid value every time.
TEST(MessageBrowser, LoadsNothingFromOutside)
{
    MessageBrowser browser;
    browser.showRtf(plainRtf(QStringLiteral("kept")));
    for (const char *url : {"http://tracker.example/pixel.gif", "file:///etc/passwd", "qrc:/x.png", "data:,x"}) {
        for (const int type : {int(QTextDocument::ImageResource), int(QTextDocument::HtmlResource),
                               int(QTextDocument::StyleSheetResource)})
            EXPECT_FALSE(browser.loadResource(type, QUrl(QString::fromLatin1(url))).isValid()) << url;
        // setSource would normally replace the page, so the old text must survive it.
        browser.setSource(QUrl(QString::fromLatin1(url)));
        EXPECT_EQ(browser.toPlainText(), QStringLiteral("kept")) << url;
    }
    // The document is asked as well, since that is the way a picture in the text would be fetched.
    EXPECT_FALSE(
        browser.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://x/y.png"))).isValid());
}
