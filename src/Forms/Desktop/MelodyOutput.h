#pragma once

#include <QtGlobal>

#include <vector>

// Where the melody's samples go. play() runs on the melody thread and returns
// when the samples have been played, or at once when they cannot be.
class MelodyOutput
{
public:
    virtual ~MelodyOutput() = default;
    virtual void play(const std::vector<qint16> &samples, int sampleRate) = 0;
};
