/*
 * Turns a list of tones into samples, computing each tone on its own from phase 0 and appending it
 * to those before.
 */
#include "Forms/Desktop/MelodyTones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace MelodyTones {
namespace {

constexpr std::array<Tone, 7> Melody{{
    {900, 50},
    {1200, 50},
    {1500, 50},
    {1200, 50},
    {900, 50},
    {1200, 50},
    {1500, 50},
}};
constexpr double Amplitude = 0.4 * 32767;

} // namespace

std::span<const Tone> newMailMelody() { return Melody; }

std::vector<qint16> synthesize(std::span<const Tone> tones, int sampleRate)
{
    std::vector<qint16> samples;
    // At least 1, for rates below 1000 Hz.
    const int fadeSamples = std::max(1, sampleRate / 1000);
    for (const Tone &tone : tones) {
        const int count = int(qint64(tone.durationMs) * sampleRate / 1000);
        // At 48000 Hz a 50 ms tone has 2400 samples and fades over 48 at either end; the limit of
        // half the count keeps the two fades from overlapping.
        const int fade = std::min(fadeSamples, count / 2);
        const double step = 2 * std::numbers::pi * tone.frequency / sampleRate;
        for (int i = 0; i < count; ++i) {
            double gain = 1.0;
            if (i < fade)
                gain = double(i) / fade;
            else if (count - 1 - i < fade)
                gain = double(count - 1 - i) / fade;
            samples.push_back(qint16(std::lround(Amplitude * gain * std::sin(step * i))));
        }
    }
    return samples;
}

} // namespace MelodyTones
