/*
 * Tests the new-mail melody in two halves: the samples as pure computation, and the thread that
 * plays them. Synthesized tones are cut apart again and measured for length, pitch and loudness.
 * For the thread, a GatedOutput replaces the sound device and writes to a Log shared with the
 * test, under the Log's mutex; closing its gate holds the thread inside play() so that beeps can
 * be timed against a running melody.
 */
#include "Forms/Desktop/MelodyTones.h"
#include "Forms/Desktop/SpeakerMelody.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <pthread.h>

namespace {

using namespace std::chrono_literals;

// Frequency of one stretch of a sine wave from its rising zero crossings.
double measuredFrequency(const qint16 *samples, int count, int sampleRate)
{
    // cycles counts the gaps between crossings, so it stays one behind the number of crossings.
    int first = -1, last = -1, cycles = 0;
    for (int i = 1; i < count; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (first < 0)
                first = i;
            else
                ++cycles;
            last = i;
        }
    }
    // Fewer than two crossings span no full cycle, and last - first would be 0.
    if (cycles == 0)
        return 0;
    // Crossings at 54, 107 and 160 with rate 48000 give 2 * 48000 / 106, about 906 for a 900 Hz
    // tone. Measuring from the first to the last crossing spreads the rounding to whole samples
    // over many cycles.
    return double(cycles) * sampleRate / (last - first);
}

TEST(MelodyTonesTest, TheMelodyIsSevenShortTones)
{
    const auto melody = MelodyTones::newMailMelody();
    ASSERT_EQ(melody.size(), 7u);
    const int expected[] = {900, 1200, 1500, 1200, 900, 1200, 1500};
    for (size_t i = 0; i < melody.size(); ++i) {
        EXPECT_EQ(melody[i].frequency, expected[i]);
        EXPECT_EQ(melody[i].durationMs, 50);
    }
}

class SynthesisTest : public ::testing::TestWithParam<int>
{};

TEST_P(SynthesisTest, EachToneHasItsLengthAndFrequency)
{
    const int rate = GetParam();
    const auto melody = MelodyTones::newMailMelody();
    const std::vector<qint16> samples = MelodyTones::synthesize(melody, rate);
    // Whole samples only: 48000 gives 2400, 44100 gives 2205, and 22050 gives 1102, with the half
    // sample dropped from each tone.
    const int perTone = rate / 20; // 50 ms
    ASSERT_EQ(samples.size(), size_t(perTone) * melody.size());
    for (size_t t = 0; t < melody.size(); ++t) {
        const qint16 *tone = samples.data() + t * perTone;
        EXPECT_NEAR(measuredFrequency(tone, perTone, rate), melody[t].frequency, melody[t].frequency * 0.01)
            << "tone " << t;
        // Faded at both ends so the joins do not click; loud in the middle.
        EXPECT_LE(std::abs(tone[0]), 1) << "tone " << t;
        EXPECT_LE(std::abs(tone[perTone - 1]), 1) << "tone " << t;
        int peak = 0;
        for (int i = 0; i < perTone; ++i)
            peak = std::max(peak, std::abs(int(tone[i])));
        EXPECT_GT(peak, 10000) << "tone " << t;
        // Stays below the 16-bit limit of 32767, so the wave is not clipped.
        EXPECT_LT(peak, 32000) << "tone " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, SynthesisTest, ::testing::Values(48000, 44100, 22050));

TEST(MelodyTonesTest, NoTonesGiveNoSamples) { EXPECT_TRUE(MelodyTones::synthesize({}).empty()); }

// An output that records each melody and can hold the melody thread inside play().
class GatedOutput final : public MelodyOutput
{
public:
    // Lives in the test rather than in the output, because SpeakerMelody owns the output and
    // destroys it; the Log must outlive both.
    struct Log
    {
        std::mutex mutex;
        std::condition_variable changed;
        int started = 0;
        int finished = 0;
        bool open = true;
        size_t sampleCount = 0;
        int sampleRate = 0;
        std::string threadName;
    };

    explicit GatedOutput(Log &log) : m_log(log) {}

    void play(const std::vector<qint16> &samples, int sampleRate) override
    {
        // Linux thread names take at most 16 bytes including the closing zero.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::unique_lock guard(m_log.mutex);
        ++m_log.started;
        m_log.sampleCount = samples.size();
        m_log.sampleRate = sampleRate;
        m_log.threadName = name;
        m_log.changed.notify_all();
        // Waiting releases the mutex, so the test can read the log and open the gate while the
        // thread is held here.
        m_log.changed.wait(guard, [this] { return m_log.open; });
        ++m_log.finished;
        m_log.changed.notify_all();
    }

private:
    Log &m_log;
};

// The condition runs with the mutex held, so it may read the log but must not lock it again. False
// means ten seconds went by.
template <typename Condition>
bool waitFor(GatedOutput::Log &log, Condition condition)
{
    std::unique_lock guard(log.mutex);
    return log.changed.wait_for(guard, 10s, condition);
}

TEST(SpeakerMelodyTest, BeepPlaysTheMelodyOnTheBeepThread)
{
    GatedOutput::Log log;
    {
        SpeakerMelody melody(std::make_unique<GatedOutput>(log));
        melody.beep();
        ASSERT_TRUE(waitFor(log, [&] { return log.finished == 1; }));
        std::lock_guard guard(log.mutex);
        EXPECT_EQ(log.threadName, "VelmorantBeepTh"); // 15 bytes is all the system keeps
        EXPECT_EQ(log.sampleRate, MelodyTones::SampleRate);
        EXPECT_EQ(log.sampleCount, size_t(MelodyTones::SampleRate / 20 * 7));
    }
    // Read without the mutex, which relies on the melody thread having ended together with melody
    // in the block above.
    EXPECT_EQ(log.started, 1);
}

TEST(SpeakerMelodyTest, BeepsDuringAMelodyAddOneMoreMelodyOnly)
{
    GatedOutput::Log log;
    log.open = false;
    {
        SpeakerMelody melody(std::make_unique<GatedOutput>(log));
        melody.beep();
        // Without this wait the next beeps could come before the thread has taken up the first,
        // and all four would merge into one melody.
        ASSERT_TRUE(waitFor(log, [&] { return log.started == 1; }));
        melody.beep();
        melody.beep();
        melody.beep();
        {
            std::lock_guard guard(log.mutex);
            log.open = true;
            log.changed.notify_all();
        }
        ASSERT_TRUE(waitFor(log, [&] { return log.finished == 2; }));
        // A beep after both melodies plays again: the event was not left set.
        melody.beep();
        ASSERT_TRUE(waitFor(log, [&] { return log.finished == 3; }));
    }
    // Five beeps, three melodies: the first, one for the three beeps made during it, and the last.
    EXPECT_EQ(log.started, 3);
}

TEST(SpeakerMelodyTest, NoBeepNoMelodyAndTheThreadEndsWithItsOwner)
{
    GatedOutput::Log log;
    {
        // Created and destroyed at once: the idle thread has to be woken to end, and that must not
        // pass for a beep.
        SpeakerMelody melody(std::make_unique<GatedOutput>(log));
    }
    EXPECT_EQ(log.started, 0);
}

} // namespace
