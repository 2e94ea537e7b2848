/*
 * Builds the RTF documents the preview shows. partRtf picks a decoder, feeds it the header block,
 * then the spam log, then the part's lines, and takes the finished document from getRtf at the
 * end; sourceRtf feeds it the raw source alone. The append functions write into the decoder they
 * are given, so the order of the calls is the order on screen. Mail text that goes through
 * appendHeader is escaped first, because it stands there among RTF commands, while append gets the
 * bare line.
 */
#include "PreviewRender.h"

#include "Mail/Mail.h"
#include "Accounts/BasePropertyServer.h"
#include "Forms/Preview/Mailformatter.h"
#include "HTMLDecoder.h"
#include "Mail/MailAddress.h"
#include "PlainDecoder.h"
#include "Platform/ByteText.h"
#include "Platform/Codecs.h"
#include "Platform/DateTime.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/ProgramDates.h"
#include "Settings/GlobalSettings.h"

#include <memory>

using Gettext::_;

namespace PreviewRender {

namespace {

const QString textTab = QStringLiteral("Text");

// A decoder for plain text: the line-break flag unless the part is Base64.
std::unique_ptr<Decoder> plainDecoder(Mail &mail, int part, bool dark)
{
    const bool base64 = mail.getAttachments().getEncoding(part) == QLatin1String("base64");
    return std::make_unique<PlainDecoder>(dark, !base64);
}

// Colour 17 covers label and value, bold the label alone, and the line ends in colour 0 so that
// the next one starts plain. The value goes in as it stands and must already be escaped.
QString fieldLine(const QString &label, const QString &escapedValue)
{
    return QStringLiteral("\\cf17\\b ") + label + QStringLiteral(":\\b0  ") + escapedValue
           + QStringLiteral("\\cf0\\par ");
}

} // namespace

QStringList tabNames(Mail &mail, bool sourceText)
{
    QStringList names;
    Attachments &parts = mail.getAttachments();
    const int count = parts.count();
    for (int i = 0; i < count; ++i)
        names.append(parts.getFileName(i));
    // The list is never empty, so a mail without parts still has a tab 0 to open.
    if (names.isEmpty() || sourceText)
        return {textTab};
    return names;
}

int chooseTab(const QStringList &tabs, bool keepIndex, int currentIndex, bool preferHtml)
{
    // A kept index past the last tab falls back to the last: 5 with three tabs becomes 2. A kept 0
    // counts as no choice, so the HTML preference below can still turn it into 1.
    int index = keepIndex && currentIndex >= 1 ? currentIndex : 0;
    if (!tabs.isEmpty() && index >= tabs.size())
        index = int(tabs.size()) - 1;
    if (index != 0 || !preferHtml)
        return index;
    if (tabs.size() < 2)
        return 0;
    // The tabs carry the parts' file names, so the pair is recognised only by labels equal to the
    // two types; a second tab labelled page.html stays unmatched and tab 0 opens.
    const bool htmlPair = tabs[0].compare(QLatin1String("text/plain"), Qt::CaseInsensitive) == 0
                          && tabs[1].compare(QLatin1String("text/html"), Qt::CaseInsensitive) == 0;
    return htmlPair ? 1 : 0;
}

QString formatDate(double when)
{
    // Written as a negation so that a NaN gives an empty text too.
    if (!(when > 0))
        return {};
    return ProgramDates::dateTime(DateTime::toQDateTime(when));
}

void appendHeaderBlock(Mail &mail, Decoder &decoder, const Views &views)
{
    // The raw view returns early, so neither the formatted fields nor their closing empty line
    // follow it.
    if (views.header) {
        QList<QByteArray> lines;
        mail.getHeader().copyTo(lines);
        // Raw lines are shown byte for byte, each byte as its windows-1252 character.
        for (const QByteArray &line : std::as_const(lines))
            decoder.appendHeader(QStringLiteral("\\cf7 ") + Decoder::escape(ByteText::widen(line))
                                 + QStringLiteral("\\cf0\\par "));
        return;
    }
    const QString from = mail.getFrom();
    const QString replyTo = mail.getReplyTo();
    decoder.appendHeader(fieldLine(_("From"), Decoder::escape(Mailformatter::formatAddressList(from, true))));
    // The joined address lists are compared without regard to case, so A@x and a@x are equal,
    // while the same addresses in another order count as different and bring up the Reply To line.
    if (MailAddress::addresses(replyTo).join(u',').compare(MailAddress::addresses(from).join(u','), Qt::CaseInsensitive)
        != 0)
        decoder.appendHeader(
            fieldLine(_("Reply To"), Decoder::escape(Mailformatter::formatAddressList(replyTo, true))));
    // A mail without an account gets empty quotes after the server label.
    const BasePropertyServer *account = mail.getServer();
    const QString description = account ? account->getDescription() : QString();
    decoder.appendHeader(fieldLine(_("To"), Decoder::escape(Mailformatter::formatAddressList(mail.getTo(), true))
                                                + QStringLiteral("   \\cf12 [") + Decoder::escape(_("Server"))
                                                + QStringLiteral(" '") + Decoder::escape(description)
                                                + QStringLiteral("']")));
    decoder.appendHeader(
        fieldLine(_("Subject"), Decoder::escape(mail.getDisplaySubject(GlobalSettings::marksSpamSubjects()))));
    decoder.appendHeader(fieldLine(_("Date created"), Decoder::escape(formatDate(mail.getDate()))));
    decoder.appendHeader(QStringLiteral("\\par "));
}

void appendSpamLog(Mail &mail, Decoder &decoder, const Views &views)
{
    if (!views.spamLog)
        return;
    QStringList lines;
    mail.getSpamCheckLog().copyTo(lines);
    // The lines are matched against the translated words. Positive is tested first and so wins in
    // a line that holds both; a line with neither keeps colour 7.
    const QString positive = _("positive");
    const QString negative = _("negative");
    for (const QString &line : std::as_const(lines)) {
        QString colour = QStringLiteral("\\cf7");
        if (line.contains(positive))
            colour = QStringLiteral("\\cf17");
        else if (line.contains(negative))
            colour = QStringLiteral("\\cf16");
        // The log is the spam checker's own text, but it quotes server answers:
        // escaped so that no line can change the document's structure.
        decoder.appendHeader(colour + QStringLiteral(" ") + Decoder::escape(line) + QStringLiteral("\\cf0\\par "));
    }
    decoder.appendHeader(QStringLiteral("\\par "));
}

void appendSource(Mail &mail, Decoder &decoder)
{
    QList<QByteArray> lines;
    mail.getSource().copyTo(lines);
    for (const QByteArray &line : std::as_const(lines))
        decoder.appendHeader(QStringLiteral("\\cf0 ") + Decoder::escape(ByteText::widen(line))
                             + QStringLiteral(" \\par "));
}

void appendPart(Mail &mail, Decoder &decoder, int part, const Views &views)
{
    Attachments &parts = mail.getAttachments();
    // An index at or past the count, such as 2 for a mail with two parts, shows the raw source
    // instead of a part.
    if (part >= parts.count()) {
        appendSource(mail, decoder);
        return;
    }
    const QString type = parts.getType(part);
    // Types are matched by their beginning, so text/plain and message/rfc822 pass. A part of
    // another type is not read at all: its type name stands in for its content.
    if (!type.startsWith(QLatin1String("text")) && !type.startsWith(QLatin1String("message"))) {
        decoder.appendHeader(QStringLiteral("\\cf16 ") + Decoder::escape(type) + QStringLiteral("\\cf0\\par\\par "));
        return;
    }
    QStringList lines;
    mail.getPartLines(lines, part);
    for (const QString &line : std::as_const(lines)) {
        // The source view escapes the line itself and goes past the decoder's own reading of it;
        // append leaves that reading to the chosen decoder.
        if (views.htmlSource)
            decoder.appendHeader(Decoder::escape(line) + QStringLiteral("\\par "));
        else
            decoder.append(line);
    }
}

QString partRtf(Mail &mail, int part, bool html, const Views &views)
{
    // One decoder takes header, log and body, since all three belong to a single document. Its
    // kind follows from the html flag alone, not from the type of the part.
    std::unique_ptr<Decoder> decoder;
    if (html)
        decoder = std::make_unique<HTMLDecoder>(views.dark);
    else
        decoder = plainDecoder(mail, part, views.dark);
    appendHeaderBlock(mail, *decoder, views);
    appendSpamLog(mail, *decoder, views);
    if (mail.getAttachments().count() > 0) {
        appendPart(mail, *decoder, part, views);
    } else {
        QStringList lines;
        // A mail without parts has no index to ask for, so its lines are fetched with -1.
        mail.getPartLines(lines, -1);
        for (const QString &line : std::as_const(lines))
            decoder->append(line);
    }
    return decoder->getRtf();
}

QString sourceRtf(Mail &mail, int part, const Views &views)
{
    // The part only decides how the decoder is set up; the text is the source of the whole mail.
    const std::unique_ptr<Decoder> decoder = plainDecoder(mail, part, views.dark);
    appendSource(mail, *decoder);
    return decoder->getRtf();
}

QByteArray decodeBase64Part(Mail &mail, int part)
{
    QStringList lines;
    mail.getPartLines(lines, part);
    // One decoder runs through all lines, because a group of four characters may be split between
    // two of them: TW and Fu together give the three bytes of Man. finish comes last and adds what
    // the decoder gives out at the end.
    Codecs::Base64Decoder decoder;
    QByteArray bytes;
    for (const QString &line : std::as_const(lines))
        bytes += decoder.decode(ByteText::narrow(line));
    return bytes + decoder.finish();
}

} // namespace PreviewRender
