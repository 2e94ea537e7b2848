#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class Decoder;
class Mail;

// What the preview shows of a mail, built off the main thread from the mail's
// locked accessors and a snapshot of the window's views. Nothing here touches a
// widget or a setting.
namespace PreviewRender {

// The window's view toggles and looks, taken on the main thread when a
// display is asked for.
struct Views
{
    bool header = false;     // raw header lines instead of the formatted fields
    bool htmlSource = false; // the lines of a text part as they are
    bool sourceText = false; // the whole raw message, nothing else
    bool spamLog = false;    // the spam-check log after the header block
    bool dark = false;       // the text's background is dark
    bool preferHtml = true;  // a plain/HTML pair opens on its HTML part
};

// The tab labels: one per part, or the single "Text" for a mail without parts
// and in the source text view.
QStringList tabNames(Mail &mail, bool sourceText);

// The tab to open: the current one (when at least 1) if the same mail is shown
// again, else 0, or 1 for an unnamed text/plain + text/html pair when HTML is
// preferred.
int chooseTab(const QStringList &tabs, bool keepIndex, int currentIndex, bool preferHtml);

// The RTF document of one part (or of the whole source in the source text view).
QString partRtf(Mail &mail, int part, bool html, const Views &views);
QString sourceRtf(Mail &mail, int part, const Views &views);

void appendHeaderBlock(Mail &mail, Decoder &decoder, const Views &views);
void appendSpamLog(Mail &mail, Decoder &decoder, const Views &views);
void appendPart(Mail &mail, Decoder &decoder, int part, const Views &views);
void appendSource(Mail &mail, Decoder &decoder);

// A Base64 part's bytes, its lines decoded as one text.
QByteArray decodeBase64Part(Mail &mail, int part);

// "dd/mm/yyyy hh:nn:ss" in the translated pattern; empty for a time of 0 or less.
QString formatDate(double when);

} // namespace PreviewRender
