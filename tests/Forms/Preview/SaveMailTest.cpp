/*
 * Checks how a mail or one of its parts becomes a file: the name and type proposed, the dialog
 * that offers them, and the bytes that reach the disk. The first tests call the SaveMail and
 * SaveDialog functions directly. The later ones drive the preview of the fixture: add a mail, show
 * it, wait for the display, install a save chooser that answers for the user, then call saveMail.
 * The chooser gets the proposal by reference, may overwrite it, and returns whether to go on.
 * Displays and raw saves are polled with waitFor, since they may finish after the call returns,
 * while ScriptedPresenter answers the error dialogs.
 */
#include "PreviewTestSupport.h"

#include "../ScriptedPresenter.h"
#include "Forms/Preview/SaveDialog.h"
#include "Forms/Preview/Savemail.h"
#include "Forms/Preview/controller/PreviewRender.h"
#include "Platform/DateTime.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

struct NameCase
{
    // Becomes the suffix of the generated test name, so it must be unique within the list and hold
    // only characters that GoogleTest accepts there, with no blanks or dashes.
    const char *name;
    QString given;
    QString expected;
};

class SanitizeFileName : public ::testing::TestWithParam<NameCase>
{};

TEST_P(SanitizeFileName, ReplacesDropsAndCuts)
{
    EXPECT_EQ(SaveMail::sanitizeFileName(GetParam().given), GetParam().expected);
}

// The two length cases pin a limit of 255 bytes in UTF-8, not characters. 251 letters plus the
// four of ".pdf" make 255, so the stem is cut and the extension survives. Each U+00E4 takes two
// bytes, so 127 of them give 254 and a 128th would need 256; the cut stops one byte short rather
// than split a character. Forbidden and control characters each become one underscore, whereas the
// bidi control U+202E vanishes without a replacement. "." and ".." name folders, so the whole name
// turns into a single underscore.
INSTANTIATE_TEST_SUITE_P(
    Names, SanitizeFileName,
    ::testing::Values(NameCase{"colonAndQuestionMark", QStringLiteral("2026-12-15 Hello: World?.html"),
                               QStringLiteral("2026-12-15 Hello_ World_.html")},
                      NameCase{"everyListedCharacter", QStringLiteral("a\"b*c/d:e<f>g?h\\i|j"),
                               QStringLiteral("a_b_c_d_e_f_g_h_i_j")},
                      NameCase{"controlCharacters", QStringLiteral("a\tb\nc") + QChar(0x7F), QStringLiteral("a_b_c_")},
                      NameCase{"blanksAndDotsStay", QStringLiteral(" x. y "), QStringLiteral(" x. y ")},
                      NameCase{"bidiControlsDropped",
                               QStringLiteral("invoice") + QChar(0x202E) + QStringLiteral("fdp.exe"),
                               QStringLiteral("invoicefdp.exe")},
                      NameCase{"dot", QStringLiteral("."), QStringLiteral("_")},
                      NameCase{"dotDot", QStringLiteral(".."), QStringLiteral("_")},
                      NameCase{"longNameKeepsExtension", QString(300, QLatin1Char('a')) + QStringLiteral(".pdf"),
                               QString(251, QLatin1Char('a')) + QStringLiteral(".pdf")},
                      NameCase{"multiByteNotSplit", QString(200, QChar(0x00E4)), QString(127, QChar(0x00E4))}),
    [](const auto &info) { return std::string(info.param.name); });

class SaveFixture : public PreviewFixture
{
protected:
    // Builds a mail with two parts: index 0 is HTML without a file name, index 1 a PDF named
    // report.pdf. This lets one mail exercise both the fallback to date and subject and the use of
    // a given name. The subject holds a colon and a question mark so that the fallback has
    // something to sanitize, and the base64 body decodes to the six bytes "%PDF-1".
    Mail *partsMail()
    {
        return addMail({QStringLiteral("From: Ann <ann@example.invalid>"), QStringLiteral("Subject: Hello: World?"),
                        QStringLiteral("Date: Tue, 15 Dec 2026 10:00:00 +0000"),
                        QStringLiteral("Content-Type: multipart/mixed; boundary=\"b1\""), QString(),
                        QStringLiteral("--b1"), QStringLiteral("Content-Type: text/html"), QString(),
                        QStringLiteral("<p>hi</p>"), QStringLiteral("--b1"),
                        QStringLiteral("Content-Type: application/pdf; name=\"report.pdf\""),
                        QStringLiteral("Content-Transfer-Encoding: base64"), QString(), QStringLiteral("JVBERi0x"),
                        QStringLiteral("--b1--")});
    }
};

TEST_F(SaveFixture, ProposalsTakeTheFileNameOrTheDateAndSubject)
{
    Mail *mail = partsMail();
    ASSERT_EQ(mail->getAttachments().count(), 2);
    // The expected day goes through the same date conversion as the mail instead of being written
    // out as a literal. The last check below reuses it for another mail, so the Date header of
    // headerOnlyMail has to fall on the same day as the one in partsMail.
    const QString day = DateTime::toQDateTime(mail->getDate()).toString(QStringLiteral("yyyy-MM-dd"));
    ASSERT_FALSE(day.isEmpty());

    SaveMail::Proposal html = SaveMail::propose(*mail, 0, false);
    EXPECT_EQ(html.fileName, day + QStringLiteral(" Hello_ World_.html"));
    EXPECT_EQ(html.filter, SaveMail::FilterHtml);
    EXPECT_EQ(html.extension, QStringLiteral("html"));

    // A part with a name of its own keeps it unchanged, with neither date nor subject added, and
    // gets the filter for all files with an empty extension.
    SaveMail::Proposal pdf = SaveMail::propose(*mail, 1, false);
    EXPECT_EQ(pdf.fileName, QStringLiteral("report.pdf"));
    EXPECT_EQ(pdf.filter, SaveMail::FilterAll);
    EXPECT_EQ(pdf.extension, QString());

    // Asking for the whole mail while part 1 is selected still starts from that part's name and
    // appends ".eml" to it.
    SaveMail::Proposal whole = SaveMail::propose(*mail, 1, true);
    EXPECT_EQ(whole.fileName, QStringLiteral("report.pdf.eml"));
    EXPECT_EQ(whole.filter, SaveMail::FilterEml);

    Mail *partless = addMail(headerOnlyMail(QStringLiteral("No parts")));
    ASSERT_EQ(partless->getAttachments().count(), 0);
    // With no parts there is no index to pass, hence -1. The proposal is then the whole mail as
    // .eml even though the last argument is false.
    SaveMail::Proposal plain = SaveMail::propose(*partless, -1, false);
    EXPECT_EQ(plain.fileName, day + QStringLiteral(" No parts.eml"));
    EXPECT_EQ(plain.filter, SaveMail::FilterEml);
}

// Names as current mail programs send them (RFC 2231) show decoded in the tabs
// and are proposed decoded; a name that decodes to a folder path or control
// characters is still proposed as a plain file name.
TEST_F(SaveFixture, EncodedFileNamesAreShownAndProposedDecodedAndPlain)
{
    // Four parts, four encodings. The first name is one encoded value; the second is split into
    // two segments, of which only the first carries the charset. The third decodes to
    // "../..\.bashrc" followed by a line feed, a bell character and "x": slash, backslash and both
    // control characters each become an underscore, giving ".._.._.bashrc__x". The fourth decodes
    // to ".." and ends as "_". Sanitizing therefore has to come after decoding, as the encoded
    // forms contain no separator to replace.
    Mail *mail = addMail({QStringLiteral("From: Ann <ann@example.invalid>"),
                          QStringLiteral("Subject: names"),
                          QStringLiteral("Content-Type: multipart/mixed; boundary=\"b1\""),
                          QString(),
                          QStringLiteral("--b1"),
                          QStringLiteral("Content-Type: image/png"),
                          QStringLiteral("Content-Disposition: attachment; filename*=UTF-8''gr%C3%BC%C3%9Fe.png"),
                          QStringLiteral("Content-Transfer-Encoding: base64"),
                          QString(),
                          QStringLiteral("iVBORw0K"),
                          QStringLiteral("--b1"),
                          QStringLiteral("Content-Type: image/png"),
                          QStringLiteral("Content-Disposition: attachment;"),
                          QStringLiteral(" filename*0*=UTF-8''gr%C3%BC; filename*1*=%C3%9Fe-4.png"),
                          QString(),
                          QStringLiteral("iVBORw0K"),
                          QStringLiteral("--b1"),
                          QStringLiteral("Content-Type: application/octet-stream"),
                          QStringLiteral("Content-Disposition: attachment;"),
                          QStringLiteral(" filename*0*=UTF-8''..%2F..%5C.bash; filename*1*=rc%0A%07x"),
                          QString(),
                          QStringLiteral("AAAA"),
                          QStringLiteral("--b1"),
                          QStringLiteral("Content-Type: application/octet-stream"),
                          QStringLiteral("Content-Disposition: attachment; filename*=UTF-8''%2E%2E"),
                          QString(),
                          QStringLiteral("AAAA"),
                          QStringLiteral("--b1--")});
    ASSERT_EQ(mail->getAttachments().count(), 4);
    const QStringList tabs = PreviewRender::tabNames(*mail, false);
    ASSERT_EQ(tabs.size(), 4);
    // Only the two readable names are compared here; for the other two parts the tab count above
    // is the sole check on the tabs.
    EXPECT_EQ(tabs.mid(0, 2), (QStringList{QString::fromUtf8("grüße.png"), QString::fromUtf8("grüße-4.png")}));

    EXPECT_EQ(SaveMail::propose(*mail, 0, false).fileName, QString::fromUtf8("grüße.png"));
    EXPECT_EQ(SaveMail::propose(*mail, 1, false).fileName, QString::fromUtf8("grüße-4.png"));
    EXPECT_EQ(SaveMail::propose(*mail, 2, false).fileName, QStringLiteral(".._.._.bashrc__x"));
    EXPECT_EQ(SaveMail::propose(*mail, 3, false).fileName, QStringLiteral("_"));
}

TEST(SaveDialogTest, FiltersAndTheDefaultExtensionFollowTheChosenType)
{
    const QStringList filters = SaveMail::dialogFilters();
    ASSERT_EQ(filters.size(), 5);
    EXPECT_EQ(filters[0], QStringLiteral("Text Files (*.txt)"));
    EXPECT_EQ(filters[3], QStringLiteral("RTF Files (*.rtf)"));
    EXPECT_EQ(filters[4], QStringLiteral("All Files (*)"));
    const char *extensions[] = {"txt", "html", "eml", "rtf", ""};
    // Filter numbers start at 1 while the list starts at 0, so every lookup subtracts one. The
    // fifth type, all files, has an empty extension.
    for (int filter = 1; filter <= 5; ++filter)
        EXPECT_EQ(SaveMail::defaultExtension(filter), QString::fromLatin1(extensions[filter - 1])) << filter;

    QFileDialog dialog;
    // Set before setup so that the Qt widget dialog is used and its filter and suffix can be read
    // without a platform dialog being opened.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    SaveDialog::setup(dialog, QStringLiteral("x.html"), SaveMail::FilterHtml, QDir::tempPath());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("save mail / attachment"));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    // The option is a negative one: false means that the dialog still asks before it replaces an
    // existing file.
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(SaveDialog::selectedFilter(dialog), SaveMail::FilterHtml);
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("html"));
    for (int filter : {SaveMail::FilterRtf, SaveMail::FilterAll, SaveMail::FilterText}) {
        dialog.selectNameFilter(filters[filter - 1]);
        // Selecting a filter from code does not emit this signal, which Qt sends when the user
        // picks one. Emitting it by hand triggers whatever setup connected to it, and the default
        // suffix has to follow at each step.
        emit dialog.filterSelected(filters[filter - 1]);
        EXPECT_EQ(dialog.defaultSuffix(), SaveMail::defaultExtension(filter)) << filter;
    }
}

TEST_F(SaveFixture, AMailWithoutPartsIsSavedWholeByteForByte)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Mail *mail = addMail(headerOnlyMail(QStringLiteral("Whole caf\u00e9")));
    preview.showMail(mail);
    waitShown(mail);
    QString proposed;
    int proposedFilter = 0;
    const QString target = folder.filePath(QStringLiteral("whole.eml"));
    // Records the proposal before replacing the file name, and leaves the filter as proposed, so
    // the save runs with the .eml type.
    preview.setSaveChooser([&](QString &fileName, int &filter, const QString &) {
        proposed = fileName;
        proposedFilter = filter;
        fileName = target;
        return true;
    });
    preview.saveMail(mail, false);
    // The date in front and the accented letter are left out of this check; it covers only the
    // middle of the name and its ending.
    EXPECT_TRUE(proposed.contains(QStringLiteral(" Whole caf")) && proposed.endsWith(QStringLiteral(".eml")))
        << proposed.toStdString();
    EXPECT_EQ(proposedFilter, SaveMail::FilterEml);

    QByteArray expected;
    // The expected file is every source line in Latin-1 with CRLF after it. The accented letter is
    // thus the single byte E9, and a save that converted the mail to UTF-8 would write two bytes
    // and fail the comparison.
    for (const QString &line : headerOnlyMail(QStringLiteral("Whole caf\u00e9")))
        expected += line.toLatin1() + "\r\n";
    QByteArray written;
    // Compares the full content on every poll, so a file that is only partly written does not end
    // the wait.
    waitFor([&] {
        QFile file(target);
        written = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return written == expected;
    });
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(waitIdle(collector, account, log));
}

TEST_F(SaveFixture, APartIsDecodedAndAFailedWriteIsReported)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Mail *mail = partsMail();
    preview.showMail(mail);
    waitShown(mail);
    // saveMail takes no part index: it saves the part on display. The PDF must therefore be shown,
    // and the wait below completed, before saving, or the proposal would not be report.pdf.
    preview.showMailPart(mail, 1);
    waitFor([&] { return text.toPlainText().contains(QStringLiteral("application/pdf")); });

    QString target = folder.filePath(QStringLiteral("report.pdf"));
    // Captures target by reference. The second save further down reuses this chooser with a new
    // path, and the name check inside runs for both saves.
    preview.setSaveChooser([&](QString &fileName, int &, const QString &) {
        EXPECT_EQ(fileName, QStringLiteral("report.pdf"));
        fileName = target;
        return true;
    });
    preview.saveMail(mail, false);
    QByteArray written;
    waitFor([&] {
        QFile file(target);
        written = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return !written.isEmpty();
    });
    EXPECT_EQ(written, QByteArray("%PDF-1"));

    QString reported;
    // Has to exist before the failing save starts so that it can answer the error dialog. It reads
    // the text first and then closes the dialog with done.
    ScriptedPresenter presenter([&](TFormMessageDialog &dialog) {
        reported = dialog.getText();
        dialog.done(1);
    });
    // The subfolder "missing" is never created, so the file cannot be opened for writing. Only the
    // fixed start of the message is compared afterwards, not the reason that follows it.
    target = folder.filePath(QStringLiteral("missing/report.pdf"));
    preview.saveMail(mail, false);
    waitFor([&] { return presenter.calls > 0; });
    EXPECT_TRUE(reported.startsWith(QStringLiteral("Error while saving message!\n\n"))) << reported.toStdString();
    EXPECT_TRUE(waitIdle(collector, account, log));
}

// A swapped-out mail whose cache file cannot be read: the display shows an
// error instead of an empty mail, and saving reports the failure instead of
// writing an empty file.
TEST_F(SaveFixture, AnUnreadableMailShowsAnErrorAndIsNotSaved)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Mail *mail = addMail(plainMail(QStringLiteral("Gone"), QStringLiteral("the body")), QStringLiteral("gone"));
    ASSERT_TRUE(mail->isStored());
    // Both steps are needed: removing the file takes away the stored copy, and swapping out drops
    // the one in memory, so the next access has to read a file that is gone.
    cache.removeFile(mail->getUid());
    mail->swapOut();

    preview.showMail(mail);
    waitFor([&] { return !error.isHidden(); });
    EXPECT_EQ(error.text(), QStringLiteral("The message could not be read from its cache file."));
    EXPECT_TRUE(text.isHidden());

    const QString target = folder.filePath(QStringLiteral("gone.eml"));
    preview.setSaveChooser([&](QString &fileName, int &, const QString &) {
        fileName = target;
        return true;
    });
    QString reported;
    ScriptedPresenter presenter([&](TFormMessageDialog &dialog) {
        reported = dialog.getText();
        dialog.done(1);
    });
    // Saves the whole mail this time. The report joins the general save error, a blank line and
    // the same sentence that the display showed.
    preview.saveMail(mail, true);
    waitFor([&] { return presenter.calls > 0; });
    EXPECT_EQ(reported,
              QStringLiteral("Error while saving message!\n\nThe message could not be read from its cache file."));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(waitIdle(collector, account, log));
}

// An unreadable mail shown after another leaves nothing of the other behind:
// not its tabs, not its standing as the shown mail (so going back to it shows
// it again).
TEST_F(SaveFixture, AnUnreadableMailLeavesNothingOfTheMailShownBefore)
{
    Mail *before = addMail(plainMail(QStringLiteral("Before"), QStringLiteral("the body before")));
    preview.showMail(before);
    waitShown(before);
    // Guards the later check for zero tabs, which would prove nothing if the first mail had never
    // produced one.
    ASSERT_GT(tabs.count(), 0);

    Mail *gone = addMail(plainMail(QStringLiteral("Gone"), QStringLiteral("the body")), QStringLiteral("gone"));
    ASSERT_TRUE(gone->isStored());
    cache.removeFile(gone->getUid());
    gone->swapOut();
    preview.showMail(gone);
    waitFor([&] { return !error.isHidden(); });
    EXPECT_FALSE(error.isHidden());
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_FALSE(preview.isCurrentMail(before));
    EXPECT_TRUE(waitIdle(collector, account, log));
}

TEST_F(SaveFixture, TheRtfTypeWritesTheShownDocumentAndCancelWritesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Mail *mail = addMail(plainMail(QStringLiteral("Rtf"), QStringLiteral("rtf body")));
    preview.showMail(mail);
    // The RTF output is made from the displayed document, so the mail has to be on screen before
    // saving.
    waitShown(mail);
    const QString target = folder.filePath(QStringLiteral("shown.rtf"));
    bool cancel = true;
    // Fills in path and type even when cancelling, so the return value alone decides whether a
    // file appears. The flag is captured by reference, which lets the same chooser refuse the
    // first save and accept the second.
    preview.setSaveChooser([&](QString &fileName, int &filter, const QString &) {
        fileName = target;
        filter = SaveMail::FilterRtf;
        return !cancel;
    });
    preview.saveMail(mail, false);
    EXPECT_FALSE(QFile::exists(target));
    cancel = false;
    preview.saveMail(mail, false);
    // Opened straight after saveMail without polling: the test relies on the RTF file being
    // complete when the call returns, unlike the raw saves above.
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf")) << rtf.left(40).toStdString();
    EXPECT_TRUE(rtf.contains("rtf body"));
    EXPECT_TRUE(rtf.contains("Subject")) << "the header block is part of the shown document";
    EXPECT_TRUE(waitIdle(collector, account, log));
}
