#pragma once

#include "Platform/AutoResetEvent.h"
#include "Forms/Desktop/MelodyOutput.h"

#include <memory>

class BeepThread;

// The new-mail melody, played on one persistent thread ("VelmorantBeepThread")
// that sleeps on an auto-reset event. beep() only signals the event, so the
// caller never waits; signals are not counted: a beep during a melody plays it
// once more, further ones are lost.
class SpeakerMelody
{
public:
    explicit SpeakerMelody(std::unique_ptr<MelodyOutput> output);
    ~SpeakerMelody();
    SpeakerMelody(const SpeakerMelody &) = delete;
    SpeakerMelody &operator=(const SpeakerMelody &) = delete;

    void beep();

private:
    AutoResetEvent m_event;
    std::unique_ptr<MelodyOutput> m_output;
    std::unique_ptr<BeepThread> m_thread;
};
