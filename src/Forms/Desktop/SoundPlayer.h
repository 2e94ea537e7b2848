#pragma once

#include <QString>

// Plays a sound file without waiting. A file that cannot be played (missing,
// not a sound, no audio device) is skipped silently.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    virtual void playFile(const QString &path) = 0;
};
