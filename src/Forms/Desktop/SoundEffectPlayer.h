#pragma once

#include "Forms/Desktop/SoundPlayer.h"

#include <memory>

class QSoundEffect;

// Sound files through QSoundEffect on the main thread. A new sound replaces
// the one still playing.
class SoundEffectPlayer final : public SoundPlayer
{
public:
    SoundEffectPlayer();
    ~SoundEffectPlayer() override;

    void playFile(const QString &path) override;
    // False when there is nothing to play on: the sound was skipped.
    bool lastPlayStarted() const { return m_lastPlayStarted; }

private:
    std::unique_ptr<QSoundEffect> m_effect;
    bool m_lastPlayStarted = false;
};
