#pragma once

#include <QtGlobal>

#include <span>
#include <vector>

// The new-mail melody and its synthesis as 16-bit mono PCM.
namespace MelodyTones {

struct Tone
{
    int frequency; // Hz
    int durationMs;
};

constexpr int SampleRate = 48000;

// Seven tones of 50 ms: 900, 1200, 1500, 1200, 900, 1200, 1500 Hz.
std::span<const Tone> newMailMelody();

// The tones one after the other as sine waves, each starting at a zero
// crossing and faded in and out over a millisecond so the speaker does not click.
std::vector<qint16> synthesize(std::span<const Tone> tones, int sampleRate = SampleRate);

} // namespace MelodyTones
