/*
 * Checks two containers that one thread fills while another reads them: a queue of ids and a log
 * that drops its oldest entries. The tests on one thread settle order, capacity and the text that
 * comes out; those on two threads look for lost or surplus entries. Text lines, traffic and stack
 * traces share a single ring in the log, so each takes one place. Reading copies the log and
 * leaves its contents in place.
 */
#include "Accounts/Queue.h"
#include "Accounts/RingList.h"
#include "Accounts/ServerException.h"
#include "Platform/Crash/StackTrace.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <thread>

TEST(Queue, FirstInFirstOutWithCaseInsensitiveRemoval)
{
    Queue queue;
    EXPECT_FALSE(queue.notEmpty());
    // Taking from an empty queue gives an empty string and does not wait.
    EXPECT_EQ(queue.popFirst(), QString());
    EXPECT_FALSE(queue.notEmpty());

    queue.push(QStringLiteral("UID-a"));
    queue.push(QStringLiteral("uid-b"));
    queue.push(QStringLiteral("UID-a"));
    // Case is ignored, so this matches the entry at the front. What stays is "uid-b" and then the
    // second "UID-a", the order the pops below expect.
    queue.remove(QStringLiteral("uid-A")); // the first of the two goes
    queue.remove(QStringLiteral("not queued"));
    EXPECT_TRUE(queue.notEmpty());
    EXPECT_EQ(queue.popFirst(), QStringLiteral("uid-b"));
    EXPECT_EQ(queue.popFirst(), QStringLiteral("UID-a"));
    EXPECT_FALSE(queue.notEmpty());

    queue.push(QStringLiteral("x"));
    queue.clear();
    EXPECT_FALSE(queue.notEmpty());
}

TEST(Queue, ProducerAndConsumerOnTwoThreadsLoseNothing)
{
    Queue queue;
    constexpr int count = 2000;
    std::thread producer([&] {
        for (int i = 0; i < count; ++i)
            queue.push(QString::number(i));
    });
    QStringList popped;
    // A lost item ends the wait with a failure, not a test that never ends.
    QElapsedTimer waited;
    waited.start();
    while (popped.size() < count && waited.elapsed() < 60000) {
        const QString id = queue.popFirst();
        // An empty string means that nothing is queued at this moment. The producer pushes only
        // numbers, so no real item can be mistaken for it.
        if (!id.isEmpty())
            popped.append(id);
    }
    // Joined before the first ASSERT: a failing one returns from the test, and destroying a thread
    // that is still joinable ends the program.
    producer.join();
    ASSERT_EQ(popped.size(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(popped.at(i), QString::number(i));
}

namespace {

// Adds both ends of the range and returns the whole log, including what earlier calls left in it.
QStringList addLines(RingList &log, int from, int to)
{
    for (int i = from; i <= to; ++i)
        log.add(QString::number(i));
    QStringList lines;
    log.copyTo(lines);
    return lines;
}

QStringList numbers(int from, int to)
{
    QStringList lines;
    for (int i = from; i <= to; ++i)
        lines.append(QString::number(i));
    return lines;
}

} // namespace

TEST(RingList, KeepsCapacityPlusOneNewestLines)
{
    RingList log(100);
    EXPECT_EQ(addLines(log, 1, 101), numbers(1, 101));
    EXPECT_EQ(addLines(log, 102, 102), numbers(2, 102)) << "the 102nd add drops the first";
    // 101 lines stay, so with 150 as the newest the oldest is 150 - 100 = 50.
    EXPECT_EQ(addLines(log, 103, 150), numbers(50, 150));

    // Even a capacity of 0 keeps one line, the newest.
    RingList tiny(0);
    EXPECT_EQ(addLines(tiny, 1, 5), numbers(5, 5));
}

TEST(RingList, CopyToEmptiesTheTargetAndClearEmptiesTheLog)
{
    RingList log(100);
    // The old entry shows that copyTo replaces the list and does not append to it, even when the
    // log is empty.
    QStringList target{QStringLiteral("stale")};
    log.copyTo(target);
    EXPECT_TRUE(target.isEmpty());

    log.add(QStringLiteral("$ start connecting"));
    log.clear();
    target = {QStringLiteral("stale")};
    log.copyTo(target);
    EXPECT_TRUE(target.isEmpty());
}

TEST(RingList, WriterAndReaderOnTwoThreads)
{
    RingList log(100);
    std::thread writer([&] {
        for (int i = 0; i < 5000; ++i)
            log.add(QStringLiteral("< line %1").arg(i));
    });
    QStringList lines;
    for (int i = 0; i < 200; ++i) {
        log.copyTo(lines);
        // Holds for each copy taken while the writer is at work, so the ring must not be seen
        // between an add and the drop that goes with it.
        EXPECT_LE(lines.size(), 101);
        if (lines.size() > 101)
            break; // the writer is joined before the log goes
    }
    writer.join();
    log.copyTo(lines);
    // 5000 lines were added and the writer has ended, so the ring is full and its last line is
    // certain.
    EXPECT_EQ(lines.size(), 101);
    EXPECT_EQ(lines.last(), QStringLiteral("< line 4999"));
}

TEST(RingList, TrafficIsKeptAsBytesAndShownAsLinesInTheOrderOfTheLog)
{
    // Capacity 2 means three entries, just what the first part adds.
    RingList log(2);
    log.add(QStringLiteral("# connect"));
    // The first argument gives the direction, shown as "> " for sent and "< " for received. The
    // line break at the end comes out as two blanks.
    log.addTraffic(true, "S1 LOGIN \"u\" \"****\"\r\n", false);
    // The control byte 0x01 is shown as a blank and 0xe4 as the Latin-1 letter. The last argument
    // marks the data as cut, which adds the three dots.
    log.addTraffic(false, QByteArray("* OK \x01\xe4", 7), true);
    QStringList lines;
    log.copyTo(lines);
    EXPECT_EQ(lines, QStringList({QStringLiteral("# connect"), QStringLiteral("> S1 LOGIN \"u\" \"****\"  "),
                                  QStringLiteral(u"< * OK  \u00e4...")}));
    // With this and the next entry five have been added, so the first two are gone.
    log.addTraffic(false, "S1 OK", false);
    log.add(QStringLiteral("$ done"));
    log.copyTo(lines);
    EXPECT_EQ(lines,
              QStringList({QStringLiteral(u"< * OK  \u00e4..."), QStringLiteral("< S1 OK"), QStringLiteral("$ done")}))
        << "traffic and text lines leave the ring alike";
}

namespace {

// Must stay a function of its own: if it were inlined, its name could be absent from the frames
// the test looks for.
__attribute__((noinline)) void addTraceFromNamedFunction(RingList &log) { log.addTrace(ExceptionText::currentFrames()); }

} // namespace

// A failing check keeps its trace in its account's log; the worker must not
// wait while the code is looked up (a quit waits for the worker), the reader does.
TEST(RingList, AStackTraceIsKeptAsFramesAndReadAsTheAddingThreadsTrace)
{
    RingList log(4);
    log.add(QStringLiteral("! Crash Stack Trace:"));
    // The count may already be above zero from earlier tests, so only the change from here on is
    // compared.
    const int lookups = StackTrace::currentTraceSymbolizers();
    std::thread worker([&log] { addTraceFromNamedFunction(log); });
    // The thread is gone before the log is read, so the frames must be of use without it.
    worker.join();
    EXPECT_EQ(StackTrace::currentTraceSymbolizers(), lookups) << "nothing looked up on the adding thread";
    QStringList lines;
    log.copyTo(lines);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.first(), QStringLiteral("! Crash Stack Trace:"));
    // The trace is a single entry with its frames separated by line breaks. The first of them is
    // the function that took it.
    const QString first = lines.last().section(QStringLiteral("\r\n"), 0, 0);
    EXPECT_TRUE(first.contains(QStringLiteral("addTraceFromNamedFunction"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("QueueAndRingListTest.cpp:"))) << first.toStdString();
    // Reading the log costs exactly one lookup for the one trace in it.
    EXPECT_EQ(StackTrace::currentTraceSymbolizers(), lookups + 1);
}
