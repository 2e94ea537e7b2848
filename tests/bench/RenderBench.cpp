// Rendering 1,000 generated HTML message bodies (newsletters, replies, long
// threads) to a QTextDocument: our path (HTMLDecoder to RTF, RtfReader into the
// document, link detection on) against Qt's QTextDocument::setHtml on the same
// HTML. "Build" fills the documents; "Layout" also lays them out at 800 pixels,
// as the view does before it paints. Memory: the heap bytes the 1,000 finished
// documents hold (glibc mallinfo2, documents kept alive until measured).
#include "Forms/Preview/controller/HTMLDecoder.h"
#include "Forms/RichText/RtfReader.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QStringList>
#include <QTextDocument>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// One fixed-seed generator feeds the bodies in turn, so a given build renders the same 1,000
// messages in each run and its figures can be compared. Each body starts where the previous one
// left the state: one more or one fewer draw in a generator changes the bodies that follow. The
// corpus is built once and then only read by the benchmarks.
struct Random
{
    uint32_t state = 2024;
    uint32_t next()
    {
        // A linear congruential step, modulo 2^32 by unsigned wraparound. With such a modulus the
        // lowest bits repeat after short periods, so the shift drops eight of them and leaves a
        // value of 24 bits.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // Gives 0 to n - 1; n must be positive, as it is the divisor.
    int below(int n) { return int(next() % uint32_t(n)); }
};

// Some words hold non-ASCII characters, so both renderers have more than plain ASCII to convert.
// Each literal but the last ends in a space, which keeps the split from joining words across the
// pieces.
const QStringList words =
    QStringLiteral("the a meeting offer today your account order shipped invoice please see attached thanks regards "
                   "Grüße Straße déjà vu naïve €5 price new update weekly newsletter team project deadline Friday "
                   "review comments link below click details free shipping members exclusive")
        .split(u' ');

QString sentence(Random &r, int wordCount)
{
    QString s;
    for (int i = 0; i < wordCount; ++i) {
        if (i)
            s += u' ';
        s += words[r.below(int(words.size()))];
    }
    return s + u'.';
}

QString newsletter(Random &r)
{
    QString html = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Weekly</title><style type=\"text/css\">"
        "body{margin:0;font-family:Arial,sans-serif} .btn{background:#0a66c2;color:#fff;padding:8px 16px}"
        "td{vertical-align:top} @media (max-width:600px){.col{width:100%!important}}</style></head>"
        "<body><table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\"><tr><td align=\"center\">"
        "<table width=\"600\" style=\"border:1px solid #ddd\">");
    // 4 to 11 items: below(8) gives 0 to 7.
    const int items = 4 + r.below(8);
    for (int i = 0; i < items; ++i) {
        // The first arg() replaces both places of %1, so image and link share one id; the
        // three-string arg() then fills %2 to %4. C++ leaves the order of those three sentence()
        // calls to the compiler, so another compiler may generate other text from the same seed.
        html +=
            QStringLiteral(
                "<tr><td class=\"col\" style=\"padding:12px\"><img src=\"https://cdn.example.com/img/%1.png\" "
                "width=\"120\" alt=\"\"></td><td style=\"padding:12px\"><h2 style=\"font-size:18px\">%2</h2>"
                "<p style=\"color:#333;line-height:1.4\">%3 &nbsp;&ndash; <strong>%4</strong></p>"
                "<a class=\"btn\" href=\"https://shop.example.com/item?id=%1&amp;utm_source=newsletter\">Read more</a>"
                "</td></tr>")
                .arg(r.below(100000))
                .arg(sentence(r, 4), sentence(r, 25 + r.below(30)), sentence(r, 3));
    }
    html += QStringLiteral(
        "</table><p style=\"font-size:11px;color:#999\">You receive this because you subscribed. "
        "<a href=\"https://news.example.com/unsubscribe?u=8f3a\">Unsubscribe</a> &copy; 2026 Example Ltd.</p>"
        "</td></tr></table></body></html>");
    return html;
}

QString reply(Random &r)
{
    QString html = QStringLiteral("<html><body><div dir=\"ltr\">");
    const int paragraphs = 1 + r.below(4);
    for (int i = 0; i < paragraphs; ++i)
        html += QStringLiteral("<div>%1</div><div><br></div>").arg(sentence(r, 10 + r.below(40)));
    html += QStringLiteral(
        "<div>-- <br>Anna Example<br><a href=\"mailto:anna@example.org\">anna@example.org</a></div></div>"
        "<br><div class=\"gmail_quote\"><div dir=\"ltr\">On Mon, 14 Dec 2026 at 10:12, Bob &lt;bob@example.org&gt; wrote:<br></div>"
        "<blockquote style=\"margin:0 0 0 .8ex;border-left:1px #ccc solid;padding-left:1ex\">");
    const int quoted = 2 + r.below(6);
    for (int i = 0; i < quoted; ++i)
        html += sentence(r, 12 + r.below(20)) + QStringLiteral("<br>");
    html += QStringLiteral("</blockquote></div></body></html>");
    return html;
}

QString thread(Random &r)
{
    QString html = QStringLiteral("<html><body>");
    // 5 to 19 levels. Each level leaves its blockquote open, so the next one nests inside it; the
    // loop after the innermost sentence closes as many.
    const int depth = 5 + r.below(15);
    for (int level = 0; level < depth; ++level) {
        html += QStringLiteral("<p>%1</p><p>%2</p><hr><p><b>From:</b> Person %3 &lt;p%3@example.org&gt;<br>"
                               "<b>Sent:</b> Tuesday, 15 December 2026 09:%4<br><b>Subject:</b> RE: %5</p>"
                               "<blockquote style=\"border-left:2px solid #888;padding-left:6px\">")
                    .arg(sentence(r, 20 + r.below(40)), sentence(r, 10 + r.below(30)))
                    .arg(level)
                    .arg(10 + level)
                    .arg(sentence(r, 3));
    }
    html += sentence(r, 30);
    for (int level = 0; level < depth; ++level)
        html += QStringLiteral("</blockquote>");
    html += QStringLiteral("</body></html>");
    return html;
}

const std::vector<QString> &bodies()
{
    static const std::vector<QString> generated = [] {
        Random r;
        std::vector<QString> all;
        for (int i = 0; i < 1000; ++i) {
            // Of the ten values 0 to 3 give a newsletter, 4 to 7 a reply and 8 or 9 a thread:
            // about 40, 40 and 20 percent.
            const int kind = r.below(10);
            all.push_back(kind < 4 ? newsletter(r) : kind < 8 ? reply(r) : thread(r));
        }
        return all;
    }();
    return generated;
}

// The preview hands the source over line by line.
std::unique_ptr<QTextDocument> ours(const QString &html)
{
    HTMLDecoder decoder(false);
    // The generated bodies contain no line feed, so here the decoder gets each body as a single
    // line.
    for (const QStringView line : QStringView(html).split(u'\n'))
        decoder.append(line.toString());
    auto document = std::make_unique<QTextDocument>();
    RtfReader::Options options;
    options.detectLinks = true;
    RtfReader::read(decoder.getRtf(), *document, options);
    return document;
}

std::unique_ptr<QTextDocument> qts(const QString &html)
{
    auto document = std::make_unique<QTextDocument>();
    // Without undo the document keeps no edit history that would add to the heap figure.
    document->setUndoRedoEnabled(false);
    document->setHtml(html);
    return document;
}

size_t heapInUse()
{
    // Large blocks that malloc maps directly are missing from uordblks, so hblkhd is added. The
    // sum covers the whole process, which is why callers take a difference.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

template <std::unique_ptr<QTextDocument> (*render)(const QString &)>
void renderAll(benchmark::State &state, bool layout)
{
    // Fetched before the timed loop, so that generating the bodies on first use counts neither as
    // time nor as retained heap.
    const std::vector<QString> &html = bodies();
    size_t htmlBytes = 0;
    // QString stores UTF-16, two bytes per unit, so the reported throughput refers to the size in
    // memory and not to an encoded mail.
    for (const QString &body : html)
        htmlBytes += size_t(body.size()) * 2;
    double retained = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<QTextDocument>> documents;
        // Reserved before the first heap reading, so the pointer array is not counted and does not
        // grow while rendering.
        documents.reserve(html.size());
        const size_t before = heapInUse();
        for (const QString &body : html) {
            documents.push_back(render(body));
            if (layout) {
                documents.back()->setTextWidth(800);
                // Asking for the size makes the layout run to the end of the document; the
                // layout's own data then counts as retained too.
                benchmark::DoNotOptimize(documents.back()->documentLayout()->documentSize());
            }
        }
        // Measuring and freeing the documents stay outside the time. The heap must be read before
        // clear(), while the documents are alive.
        state.PauseTiming();
        // Overwritten by each iteration, so the last one is reported; what earlier iterations left
        // allocated is already part of its starting value.
        retained = double(heapInUse() - before);
        documents.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(html.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(htmlBytes));
    state.counters["retained_kib_per_doc"] = retained / double(html.size()) / 1024.0;
}

void BM_Ours_Build(benchmark::State &state) { renderAll<ours>(state, false); }
void BM_QtSetHtml_Build(benchmark::State &state) { renderAll<qts>(state, false); }
void BM_Ours_Layout(benchmark::State &state) { renderAll<ours>(state, true); }
void BM_QtSetHtml_Layout(benchmark::State &state) { renderAll<qts>(state, true); }

BENCHMARK(BM_Ours_Build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSetHtml_Build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Layout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSetHtml_Layout)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object, whose constructor loads the platform plugin; the
    // benchmark then needs no display. Layout needs the fonts of a QGuiApplication.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
