// Parsing 10,000 messages of the kind the accounts fetch (the whole header and
// the first 10 KB of the body, as the IMAP fetch cuts them) with our parser and,
// on the same bytes, with GMime 3. Both start from the message bytes and end with
// the sender, recipients, subject, date and the decoded text of every text part.
// Ours splits the bytes into lines as the protocol clients do and fills a Mail.
//
// The memory counters come from a child process per parser (see
// measureInOwnProcess): the heap one parsed message holds, and how far the peak
// resident memory rises above the input while every message is parsed once.
#include <gmime/gmime.h> // before Qt: GLib names a field "signals"

#include "Mail/Mail.h"
#include "Mail/Mailparser.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// The shape of a body is n % 4, so each of the four shapes occurs 2500 times.
constexpr int messageCount = 10000;
constexpr qsizetype fetchedBodyBytes = 10 * 1024;

// A linear congruential generator with a fixed start value, so the messages don't depend on the
// time or the machine's random source. The multiplication wraps at 32 bits by design. The lowest 8
// bits are dropped because they repeat with short periods in such a generator.
struct Random
{
    uint32_t state = 2024;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // Gives 0 to n - 1. n must be above zero, as it is the divisor.
    int below(int n) { return int(next() % uint32_t(n)); }
};

// The words mix plain ASCII, accented Latin letters, Cyrillic and typographic signs, so the
// decoders meet UTF-8 sequences of one, two and three bytes. The list is built on the first call
// and shared afterwards.
const QList<QByteArray> &words()
{
    static const QList<QByteArray> list = [] {
        QList<QByteArray> w;
        for (const QByteArray &word : QByteArray("the meeting is moved to Friday please find attached report for "
                                                 "last quarter and let me know what you think about numbers "
                                                 "Grüße aus Köln schöne Woche Straße Übersicht à bientôt déjà "
                                                 "Съешь ещё этих мягких французских булок выпей чаю € — “quoted”")
                                          .split(' '))
            w.append(word);
        return w;
    }();
    return list;
}

// Appends whole lines until the text has at least size bytes, so the result may run somewhat over.
// A line is closed once it passes 66 bytes, counted in bytes and not in characters, and about one
// line in six is followed by an empty one that separates paragraphs.
QByteArray paragraphs(Random &random, qsizetype size, bool latinOnly)
{
    QByteArray text;
    QByteArray line;
    while (text.size() < size) {
        QByteArray word = words()[random.below(int(words().size()))];
        // The text must match the iso-8859-1 charset its part declares. "Grüße" shrinks from 7
        // bytes to 5, while a Cyrillic word turns into question marks.
        if (latinOnly)
            word = QString::fromUtf8(word).toLatin1(); // '?' for what Latin-1 lacks
        line += word + ' ';
        if (line.size() > 66) {
            text += line + "\r\n";
            line.clear();
            if (random.below(6) == 0)
                text += "\r\n";
        }
    }
    return text;
}

// Splits at the line feeds, skips the carriage returns and writes its own CRLF after each line.
// Only '=' and bytes above 126 are escaped; both have two hex digits, so no zero padding is
// needed.
QByteArray quotedPrintable(const QByteArray &text)
{
    QByteArray out;
    for (const QByteArray &line : text.split('\n')) {
        QByteArray encoded;
        int column = 0;
        for (const char c : line) {
            if (c == '\r')
                continue;
            const uchar u = uchar(c);
            const QByteArray piece =
                (u > 126 || u == '=') ? "=" + QByteArray::number(u, 16).toUpper() : QByteArray(1, c);
            // Leaves room for the '=' of the soft break, so an encoded line has at most 76
            // characters. At column 73 an escape such as "=C3" would reach 76, so the line is
            // broken first and the escape is never split.
            if (column + piece.size() > 75) {
                encoded += "=\r\n";
                column = 0;
            }
            encoded += piece;
            column += int(piece.size());
        }
        out += encoded + "\r\n";
    }
    return out;
}

// Cuts the encoded text into lines of 76 characters; the last may be shorter. 60 bytes become 80
// characters, thus one line of 76 and one of 4.
QByteArray base64Lines(const QByteArray &bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

QByteArray hex(Random &random, int digits)
{
    QByteArray out;
    for (int i = 0; i < digits; ++i)
        out += "0123456789ABCDEF"[random.below(16)];
    return out;
}

// Builds the header lines up to and including the content type, which must come without a line end
// of its own. The empty line that ends the header is left to the caller.
QByteArray header(Random &random, int n, const QByteArray &contentType)
{
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *const zones[] = {"+0200", "-0700", "+0000", "+0530", "(UTC)", "GMT"};
    // The day stays within 1 to 28, so it exists in every month, and minutes and seconds start at
    // 10, so they have two digits without padding. The hour may have one digit, and the weekday is
    // drawn independently of the date.
    const QByteArray date = QByteArray(days[random.below(7)]) + ", " + QByteArray::number(1 + random.below(28)) + " "
                            + months[random.below(12)] + " 20" + QByteArray::number(10 + random.below(15)) + " "
                            + QByteArray::number(random.below(24)) + ":" + QByteArray::number(10 + random.below(50))
                            + ":" + QByteArray::number(10 + random.below(50)) + " " + zones[random.below(6)];
    const QByteArray id = hex(random, 12);
    QByteArray h;
    h += "Return-Path: <sender" + QByteArray::number(n) + "@example.org>\r\n";
    // The number of hops, 2 to 4, is drawn once in the loop's initialiser. In the condition it
    // would be drawn again on every pass.
    for (int i = 0, hops = 2 + random.below(3); i < hops; ++i)
        h += "Received: from mx" + QByteArray::number(i) + ".example.org (mx.example.org [192.0.2."
             + QByteArray::number(random.below(250)) + "])\r\n\tby mail.example.net (Postfix) with ESMTPS id "
             + hex(random, 10) + "\r\n\tfor <bob@example.net>; " + date + "\r\n";
    h += "DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed; d=example.org; s=sel1;\r\n"
         "\th=from:to:subject:date:message-id:mime-version; bh="
         + hex(random, 43) + "=;\r\n\tb=" + hex(random, 70) + "\r\n\t " + hex(random, 70) + "\r\n\t " + hex(random, 70)
         + "\r\n";
    h += "Message-ID: <" + id + "@example.org>\r\n";
    h += "Date: " + date + "\r\n";
    // Half of the senders need an encoded word decoded, the other half have a comma inside a
    // quoted name, which must not be taken for the separator of two addresses.
    h += random.below(2) ? QByteArray("From: =?utf-8?Q?J=C3=B6rg_M=C3=BCller?= <joerg@example.de>\r\n")
                         : QByteArray("From: \"Doe, John\" <john.doe@example.com>\r\n");
    h += "To: Bob <bob@example.net>";
    // Adds up to three more recipients, each on a folded line, so the parser has to join the lines
    // before it splits the addresses.
    for (int i = 0, more = random.below(4); i < more; ++i)
        h += ",\r\n \"Person " + QByteArray::number(i) + "\" <p" + QByteArray::number(i) + "@example.net>";
    h += "\r\n";
    // Header names are case-insensitive, and the capitals here make the parsers prove it.
    if (random.below(3) == 0)
        h += "CC: team@example.net, =?iso-8859-1?Q?Ren=E9e?= <renee@example.org>\r\n";
    switch (random.below(3)) {
    case 0: h += "Subject: Report for week " + QByteArray::number(random.below(52)) + "\r\n"; break;
    case 1:
        // Two encoded words, one in base64 and one in quoted-printable form, stand on folded
        // lines. The white space between them belongs to the folding and must vanish on decoding.
        h += "Subject: =?utf-8?B?R3LDvMOfZSBhdXMgS8O2bG4gLSDQodGK0LXRiNGMINC20LUg0LXRidGR?=\r\n"
             " =?utf-8?Q?_=E2=80=94_Teil_?="
             + QByteArray::number(n) + "\r\n";
        break;
    default:
        h += "Subject: Re: =?iso-8859-1?Q?=DCbersicht_f=FCr_Q?=" + QByteArray::number(1 + random.below(4)) + "\r\n";
        break;
    }
    h += "MIME-Version: 1.0\r\nX-Mailer: Example Mail 5.2\r\n" + contentType + "\r\n";
    return h;
}

// Returns the body for the shape and fills contentType with the header lines that describe it, so
// it has to run before header. The size drawn is 1000 to 24999 bytes before encoding; the caller
// cuts the result, so a long multipart body ends without its closing boundary, as a partial fetch
// would.
QByteArray body(Random &random, int shape, QByteArray &contentType)
{
    const qsizetype size = 1000 + random.below(24000);
    switch (shape) {
    case 0:
        contentType = "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit";
        return paragraphs(random, size, false);
    case 1: {
        contentType = "Content-Type: multipart/alternative;\r\n\tboundary=\"=_alt_" + hex(random, 8) + "\"";
        // The boundary is read back from the header line so that both agree: "=_alt_" has 6
        // characters and the hex part 8, together 14.
        const QByteArray boundary = contentType.mid(contentType.indexOf("=_alt_"), 14);
        const QByteArray text = paragraphs(random, size / 2, false);
        return "This is a multi-part message in MIME format.\r\n\r\n--" + boundary
               + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
               + quotedPrintable(text) + "\r\n--" + boundary
               + "\r\nContent-Type: text/html; charset=\"utf-8\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
               + quotedPrintable("<html><body><p>" + QByteArray(text).replace("\r\n\r\n", "</p>\r\n<p>")
                                 + "</p></body></html>")
               + "\r\n--" + boundary + "--\r\n";
    }
    case 2: {
        contentType = "Content-Type: multipart/mixed; boundary=\"mixed" + hex(random, 6) + "\"";
        const QByteArray mixed = contentType.mid(contentType.indexOf("mixed"), 11);
        const QByteArray text = paragraphs(random, size / 4, false);
        QByteArray pdf;
        // 30,000 random bytes grow to 40,000 base64 characters, so a message of this shape always
        // exceeds the 10 KB kept and the attachment is never complete.
        for (int i = 0; i < 30000; ++i)
            pdf += char(random.next());
        return "--" + mixed + "\r\nContent-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n--alt\r\n"
               + "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
               + quotedPrintable(text) + "--alt\r\nContent-Type: text/html; charset=utf-8\r\n"
               + "Content-Transfer-Encoding: base64\r\n\r\n"
               + base64Lines("<html><body><pre>" + text + "</pre></body></html>") + "--alt--\r\n\r\n--" + mixed
               + "\r\nContent-Type: application/pdf; name=\"report.pdf\"\r\nContent-Disposition: attachment; "
                 "filename=\"report.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
               + base64Lines(pdf) + "--" + mixed + "--\r\n";
    }
    default:
        contentType = "Content-Type: text/html; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable";
        return quotedPrintable("<html><body><p>" + paragraphs(random, size, true) + "</p></body></html>");
    }
}

// Built on the first call and then shared by all benchmarks, so each parser gets identical bytes.
// The benchmarks call it before their timed loops, which keeps the construction out of the
// figures.
const QList<QByteArray> &messages()
{
    static const QList<QByteArray> list = [] {
        Random random;
        QList<QByteArray> all;
        all.reserve(messageCount);
        for (int n = 0; n < messageCount; ++n) {
            QByteArray contentType;
            // The body comes first because it supplies the content type that the header needs.
            const QByteArray text = body(random, n % 4, contentType);
            // Only the body is cut to the fetched size; the header stays whole. A shorter body is
            // taken as it is.
            all.append(header(random, n, contentType) + "\r\n" + text.left(fetchedBodyBytes));
        }
        return all;
    }();
    return list;
}

// Only differences between two calls are meaningful, since the total also includes the input and
// the libraries' own blocks.
size_t heapInUse() { return mallinfo2().uordblks; }

// One figure of /proc/self/status in KB ("VmRSS", "VmHWM").
double statusKB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    // -1 stands for a figure that can't be read; the memory measurement checks for it before it
    // computes a rise.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The name has to be followed directly by a colon, so a longer name with the same beginning
    // doesn't match. "VmRSS:   5120 kB" gives 5120.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field) && line.size() > qsizetype(strlen(field)) && line[qsizetype(strlen(field))] == ':')
            return line.mid(qsizetype(strlen(field)) + 1).trimmed().split(' ').value(0).toDouble();
    return -1;
}

// Sent through a pipe as raw bytes, so it must stay free of pointers and of members that own
// memory. -1 means not measured.
struct ParserMemory
{
    double heapPerMessageKB = -1; // heap one parsed message holds (first 1000 messages)
    double peakRiseMB = -1;       // rise of the peak RSS over the input while parsing every message once
};

// The memory of one parser, measured in a child process of its own: the input
// is built before the fork and the peak-RSS mark reset after it, so the figures
// hold neither the input nor what the other parser or the timed loop left in
// the allocator.
ParserMemory measureInOwnProcess(const std::function<size_t(const QByteArray &)> &heldBy,
                                 const std::function<void(const QByteArray &)> &parse)
{
    const QList<QByteArray> &all = messages();
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        ParserMemory memory;
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        // Writing 5 to clear_refs sets the kernel's peak mark back to the current resident size.
        // Without that, VmHWM could still show a peak from building the input.
        const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        // QFile buffers the write, so the kernel gets it at the latest on close, which therefore
        // has to come before the base figure is read.
        clear.close();
        const double baseKB = statusKB("VmRSS");
        for (const QByteArray &message : all)
            parse(message);
        // If the mark could not be reset, the rise stays at -1 instead of showing an older peak.
        if (reset && baseKB >= 0)
            memory.peakRiseMB = (statusKB("VmHWM") - baseKB) / 1024.0;
        // The first 1000 messages hold 250 of each shape. This pass follows the peak reading, so
        // it can't influence it.
        size_t held = 0;
        for (int i = 0; i < 1000; ++i)
            held += heldBy(all[i]);
        memory.heapPerMessageKB = double(held) / 1000.0 / 1024.0;
        const ssize_t written = write(channel[1], &memory, sizeof memory);
        // _exit skips the exit handlers and static destructors copied from the parent and doesn't
        // flush inherited output buffers, which could print the parent's pending text twice.
        _exit(written == ssize_t(sizeof memory) ? 0 : 1);
    }
    // The parent has to give up its write end; otherwise the read below would wait forever for a
    // child that died without writing.
    close(channel[1]);
    ParserMemory memory;
    if (child > 0) {
        // A child that ended early yields a short read, and both figures return to -1.
        if (read(channel[0], &memory, sizeof memory) != ssize_t(sizeof memory))
            memory = {};
        waitpid(child, nullptr, 0);
    }
    close(channel[0]);
    return memory;
}

void reportMemory(benchmark::State &state, const ParserMemory &memory)
{
    state.counters["heap_per_message_KB"] = memory.heapPerMessageKB;
    state.counters["peak_rise_MB"] = memory.peakRiseMB;
    qsizetype bytes = 0;
    for (const QByteArray &message : messages())
        bytes += message.size();
    state.counters["input_MB"] = double(bytes) / (1024.0 * 1024.0);
}

// The caller's pointer owns the new mail; the returned raw pointer is only for chaining and is
// valid as long as that owner keeps the mail.
Mail *freshMail(std::unique_ptr<Mail> &mail)
{
    mail = std::make_unique<Mail>(nullptr);
    mail->setStored(true); // no cache file in a benchmark
    mail->setReceivedDate(45000.0);
    return mail.get();
}

// The temporary MailParser is gone at the end of its statement, while the mail is freed only on
// return. The second reading therefore counts the mail with its source lines and parsed fields,
// but not the parser.
size_t heldByMail(const QByteArray &message)
{
    const size_t before = heapInUse();
    std::unique_ptr<Mail> mail;
    freshMail(mail)->getSource().setText(message);
    MailParser().parse(mail.get());
    return heapInUse() - before;
}

void bytesToMail(const QByteArray &message)
{
    std::unique_ptr<Mail> mail;
    freshMail(mail)->getSource().setText(message);
    MailParser().parse(mail.get());
    benchmark::DoNotOptimize(mail->getBody().count());
}

// The static keeps the result of a single measurement, so the two benchmarks that report it, and
// repeated calls by the library, don't fork again.
ParserMemory velmorantMemory()
{
    static const ParserMemory memory = measureInOwnProcess(heldByMail, bytesToMail);
    return memory;
}

// Bytes to a filled Mail: the line split of the protocol clients
// (ByteLines::setText of the bytes) and the parse.
void VelmorantBytesToMail(benchmark::State &state)
{
    const QList<QByteArray> &all = messages();
    const ParserMemory memory = velmorantMemory();
    for (auto _ : state) {
        for (const QByteArray &message : all)
            bytesToMail(message);
    }
    state.SetItemsProcessed(state.iterations() * all.size());
    reportMemory(state, memory);
}

// The parse alone, from the source lines a protocol client has filled in.
void VelmorantParseLines(benchmark::State &state)
{
    const QList<QByteArray> &all = messages();
    const ParserMemory memory = velmorantMemory();
    for (auto _ : state) {
        // Adds up the parse calls alone. Creating the mail, splitting its lines and freeing it lie
        // outside the two clock readings, and the sum is handed over in seconds as the iteration's
        // time.
        std::chrono::duration<double> parsing{0};
        for (const QByteArray &message : all) {
            std::unique_ptr<Mail> mail;
            freshMail(mail)->getSource().setText(message);
            const auto start = std::chrono::steady_clock::now();
            MailParser().parse(mail.get());
            parsing += std::chrono::steady_clock::now() - start;
            benchmark::DoNotOptimize(mail->getBody().count());
        }
        state.SetIterationTime(parsing.count());
    }
    state.SetItemsProcessed(state.iterations() * all.size());
    reportMemory(state, memory);
}

// Called by GMime for each part of the message. Containers and attachments that aren't text are
// passed over; a text part is decoded into a new string, which has to be released with g_free.
// Adding its length to the total makes use of the result.
void decodeTextPart(GMimeObject *, GMimeObject *part, gpointer total)
{
    if (GMIME_IS_TEXT_PART(part)) {
        char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
        if (text) {
            *static_cast<size_t *>(total) += strlen(text);
            g_free(text);
        }
    }
}

// A missing list is skipped. FALSE asks for the readable form of the names instead of the encoded
// one, to match the decoded fields the other parser delivers.
void addressText(InternetAddressList *list, size_t &total)
{
    if (!list)
        return;
    char *text = internet_address_list_to_string(list, nullptr, FALSE);
    if (text) {
        total += strlen(text);
        g_free(text);
    }
}

// The same facts through GMime; held (when given) receives the heap the parsed
// message holds before it is freed.
size_t parseWithGMime(const QByteArray &message, size_t *held = nullptr)
{
    const size_t before = held ? heapInUse() : 0;
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(message.constData(), size_t(message.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage *parsed = g_mime_parser_construct_message(parser, nullptr);
    size_t total = 0;
    if (parsed) {
        addressText(g_mime_message_get_from(parsed), total);
        addressText(g_mime_message_get_to(parsed), total);
        addressText(g_mime_message_get_cc(parsed), total);
        addressText(g_mime_message_get_reply_to(parsed), total);
        // The subject and the date below belong to the message, so they are not freed here, unlike
        // the address and part texts.
        if (const char *subject = g_mime_message_get_subject(parsed))
            total += strlen(subject);
        if (GDateTime *date = g_mime_message_get_date(parsed))
            total += size_t(g_date_time_get_day_of_month(date));
        g_mime_message_foreach(parsed, decodeTextPart, &total);
        // Read while the message, the parser and the stream all exist, so the figure covers the
        // three together.
        if (held)
            *held = heapInUse() - before;
        g_object_unref(parsed);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    return total;
}

void GMimeBytesToMessage(benchmark::State &state)
{
    // GMime must be initialised before its first use. Doing it before the measurement also means
    // that the forked child inherits the initialised library.
    g_mime_init();
    const QList<QByteArray> &all = messages();
    const ParserMemory memory = measureInOwnProcess(
        [](const QByteArray &message) {
            size_t held = 0;
            parseWithGMime(message, &held);
            return held;
        },
        [](const QByteArray &message) { benchmark::DoNotOptimize(parseWithGMime(message)); });
    for (auto _ : state) {
        for (const QByteArray &message : all)
            benchmark::DoNotOptimize(parseWithGMime(message));
    }
    state.SetItemsProcessed(state.iterations() * all.size());
    reportMemory(state, memory);
}

} // namespace

BENCHMARK(VelmorantBytesToMail)->Unit(benchmark::kMillisecond)->MinTime(3.0);
// UseManualTime makes the library use the value from SetIterationTime; without it, the line split
// would be timed as well.
BENCHMARK(VelmorantParseLines)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseManualTime();
BENCHMARK(GMimeBytesToMessage)->Unit(benchmark::kMillisecond)->MinTime(3.0);

BENCHMARK_MAIN();
