// Decoding 8 MB of text per charset family, ours against glibc iconv turning
// the same bytes into UTF-16. Both start from the bytes as the protocol
// clients deliver them. "Whole" converts the 8 MB in one call; "Lines" one line
// (about 76 bytes) at a time, as the message parser does. Ours returns a new
// QString for every call, iconv writes into a buffer made once.
#include "Encoding/Encoding.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <QList>
#include <QStringList>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

constexpr qsizetype textSize = 8 * 1024 * 1024;

// A small deterministic generator, so every run decodes the same text.
struct Random
{
    uint32_t state = 12345;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

// Lines of about 76 bytes ending in CR LF, as mail bodies are.
QByteArray utf8Text()
{
    const QStringList words =
        QStringLiteral("Hello Anna, the meeting is moved to Friday. Grüße aus Köln, zażółć gęślą jaźń, "
                       "Съешь же ещё этих мягких французских булок, 今日は良い天気ですね 😀 — €12.50")
            .split(u' ');
    QByteArray text;
    QByteArray line;
    for (qsizetype i = 0; text.size() < textSize; ++i) {
        line += words[i % words.size()].toUtf8() + ' ';
        if (line.size() >= 70) {
            text += line + "\r\n";
            line.clear();
        }
    }
    return text;
}

// Mostly ASCII words with a third of the letters from the high half, as in
// Central European or Cyrillic text; bytes iconv would reject are avoided.
QByteArray singleByteText(const QList<uchar> &undefined)
{
    Random random;
    QByteArray text;
    text.reserve(textSize + 128);
    while (text.size() < textSize) {
        for (int column = 0; column < 74; ++column) {
            const uint32_t r = random.next();
            if (r % 8 == 0) {
                text += ' ';
            } else if (r % 3 == 0) {
                uchar byte = uchar(0xA0 + (r >> 4) % 0x60);
                if (undefined.contains(byte))
                    byte = 0xE0;
                text += char(byte);
            } else {
                text += char('a' + (r >> 4) % 26);
            }
        }
        text += "\r\n";
    }
    return text;
}

QByteArray iso2022JpText()
{
    // Kanji from rows 0x30..0x3F (level 1, all defined), then ASCII.
    Random random;
    QByteArray text;
    text.reserve(textSize + 128);
    while (text.size() < textSize) {
        text += "\x1B$B";
        for (int i = 0; i < 25; ++i) {
            text += char(0x30 + random.next() % 16);
            text += char(0x21 + random.next() % 94);
        }
        text += "\x1B(B and some text\r\n";
    }
    return text;
}

QList<QByteArray> linesOf(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', at);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        lines.append(bytes.mid(at, next - at));
        at = next;
    }
    return lines;
}

struct Family
{
    const char *charset; // ours
    const char *iconvName;
    QByteArray bytes;
};

const Family &family(int index)
{
    static const std::vector<Family> families = {
        {"utf-8", "UTF-8", utf8Text()},
        {"iso-8859-2", "ISO-8859-2", singleByteText({})},
        {"windows-1251", "CP1251", singleByteText({0x98})},
        {"iso-2022-jp", "ISO-2022-JP", iso2022JpText()},
    };
    return families.at(size_t(index));
}

void oursWhole(benchmark::State &state)
{
    const Family &f = family(int(state.range(0)));
    const QString charset = QString::fromLatin1(f.charset);
    for (auto _ : state)
        benchmark::DoNotOptimize(Encoding::convertCharsetBytes(f.bytes, charset));
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
    state.SetLabel(f.charset);
}

void oursLines(benchmark::State &state)
{
    const Family &f = family(int(state.range(0)));
    const QList<QByteArray> lines = linesOf(f.bytes);
    const QString charset = QString::fromLatin1(f.charset);
    for (auto _ : state)
        for (const QByteArray &line : lines)
            benchmark::DoNotOptimize(Encoding::convertCharsetBytes(line, charset));
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
    state.SetLabel(f.charset);
}

size_t iconvInto(iconv_t cd, const QByteArray &bytes, std::vector<char16_t> &out)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char *o = reinterpret_cast<char *>(out.data());
    size_t outLeft = out.size() * sizeof(char16_t);
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1))
        throw std::runtime_error("iconv rejected the benchmark text");
    iconv(cd, nullptr, nullptr, &o, &outLeft);
    return out.size() - outLeft / sizeof(char16_t);
}

void iconvWhole(benchmark::State &state)
{
    const Family &f = family(int(state.range(0)));
    iconv_t cd = iconv_open("UTF-16LE", f.iconvName);
    std::vector<char16_t> out(size_t(f.bytes.size()) + 16);
    for (auto _ : state)
        benchmark::DoNotOptimize(iconvInto(cd, f.bytes, out));
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
    state.SetLabel(f.charset);
}

void iconvLines(benchmark::State &state)
{
    const Family &f = family(int(state.range(0)));
    const QList<QByteArray> lines = linesOf(f.bytes);
    iconv_t cd = iconv_open("UTF-16LE", f.iconvName);
    std::vector<char16_t> out(1024);
    for (auto _ : state)
        for (const QByteArray &line : lines)
            benchmark::DoNotOptimize(iconvInto(cd, line, out));
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
    state.SetLabel(f.charset);
}

} // namespace

BENCHMARK(oursWhole)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(iconvWhole)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(oursLines)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(iconvLines)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
