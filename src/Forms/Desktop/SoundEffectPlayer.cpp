/*
 * Starts a sound file and returns without waiting for its end; the effect is made on first use and
 * kept as a member, so that it lives on while the sound plays.
 */
#include "Forms/Desktop/SoundEffectPlayer.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

SoundEffectPlayer::SoundEffectPlayer() = default;
SoundEffectPlayer::~SoundEffectPlayer() = default;

void SoundEffectPlayer::playFile(const QString &path)
{
    // Reset first, so that each early return below leaves it false.
    m_lastPlayStarted = false;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // QSoundEffect reports no error without a sound server; the device list tells.
    if (QMediaDevices::audioOutputs().isEmpty())
        return;
    if (!m_effect)
        m_effect = std::make_unique<QSoundEffect>();
    m_effect->stop();
    m_effect->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    m_effect->play();
    m_lastPlayStarted = true;
}
