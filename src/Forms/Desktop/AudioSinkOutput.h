#pragma once

#include "Forms/Desktop/MelodyOutput.h"

// Plays 16-bit mono PCM on the default audio output through QAudioSink.
// Without an output device, or when the device refuses the format, nothing
// plays and nothing is reported: a failed beep is ignored.
class AudioSinkOutput final : public MelodyOutput
{
public:
    // Construct on the main thread: it brings up Qt's audio backend there, not
    // on the melody thread, which runs no event loop between melodies.
    AudioSinkOutput();
    void play(const std::vector<qint16> &samples, int sampleRate) override;
};
