#pragma once

#include "Forms/Desktop/MelodyOutput.h"
#include "Forms/Desktop/SoundPlayer.h"

#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// The sound file player and the melody's audio output of the new-mail
// signals, recording what they are asked to play.
class RecordingSound : public SoundPlayer
{
public:
    void playFile(const QString &path) override { played.append(path); }
    QStringList played;
};

// Records each melody the melody thread plays.
class RecordingMelodyOutput final : public MelodyOutput
{
public:
    void play(const std::vector<qint16> &samples, int sampleRate) override
    {
        std::lock_guard guard(lock);
        melodies.push_back(samples);
        rate = sampleRate;
        played.notify_all();
    }
    // Waits (bounded) until that many melodies were played.
    bool waitForMelodies(size_t count)
    {
        std::unique_lock guard(lock);
        return played.wait_for(guard, std::chrono::seconds(10), [&] { return melodies.size() >= count; });
    }
    size_t melodyCount()
    {
        std::lock_guard guard(lock);
        return melodies.size();
    }

    std::mutex lock;
    std::condition_variable played;
    std::vector<std::vector<qint16>> melodies;
    int rate = 0;
};
