/*
 * Blocks the calling thread while the samples play: a local event loop runs until the sink falls
 * idle or stops, or until a timer ends the wait.
 */
#include "Forms/Desktop/AudioSinkOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTimer>

namespace {
// Past the samples' own length: the device's latency, then we give up waiting.
constexpr int ExtraWaitMs = 1000;
} // namespace

AudioSinkOutput::AudioSinkOutput() { QMediaDevices::audioOutputs(); }

void AudioSinkOutput::play(const std::vector<qint16> &samples, int sampleRate)
{
    if (samples.empty() || sampleRate <= 0)
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return;

    QByteArray bytes(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * sizeof(qint16)));
    // The buffer reads from bytes and the sink from the buffer, so this order of declaration lets
    // each outlive its reader.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QAudioSink sink(device, format);
    QEventLoop loop; // this thread's own: the sink reports its state through it
    QObject::connect(&sink, &QAudioSink::stateChanged, &loop, [&loop](QAudio::State state) {
        if (state == QAudio::IdleState || state == QAudio::StoppedState)
            loop.quit();
    });
    // Widened to 64 bits before the multiplication; 16800 samples at 48000 Hz give 350 ms, so the
    // timer is set to 1350 ms.
    const int lengthMs = int(qint64(samples.size()) * 1000 / sampleRate);
    QTimer::singleShot(lengthMs + ExtraWaitMs, &loop, &QEventLoop::quit);
    sink.start(&buffer);
    // A quit() during start() has no effect, as the loop is not running yet, so a failed start is
    // caught here.
    if (sink.error() != QAudio::NoError || sink.state() == QAudio::StoppedState)
        return;
    loop.exec();
    sink.stop();
}
