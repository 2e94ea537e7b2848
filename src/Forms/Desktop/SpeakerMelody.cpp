/*
 * Synthesizes the melody once, when the thread object is built, and then replays those samples
 * from a loop that sleeps on the shared event. That one event carries both requests, play and
 * quit, and the terminate flag tells them apart.
 */
#include "Forms/Desktop/SpeakerMelody.h"

#include "Platform/Threadhelper.h"
#include "Forms/Desktop/MelodyTones.h"

#include <QStringLiteral>

class BeepThread final : public ThreadHelper::Thread
{
public:
    BeepThread(AutoResetEvent &event, MelodyOutput &output)
        : Thread(QStringLiteral("VelmorantBeepThread")), m_event(event), m_output(output),
          m_samples(MelodyTones::synthesize(MelodyTones::newMailMelody()))
    {}
    ~BeepThread() override { stop(); }

    void stop()
    {
        // The flag has to be set before the event: a thread woken first could see no termination,
        // go back to sleep, and leave waitFor() blocked.
        terminate();
        m_event.set();
        waitFor();
    }

protected:
    void execute() override
    {
        for (;;) {
            m_event.waitForever();
            if (isTerminated())
                return;
            m_output.play(m_samples, MelodyTones::SampleRate);
        }
    }

private:
    AutoResetEvent &m_event;
    MelodyOutput &m_output;
    const std::vector<qint16> m_samples;
};

SpeakerMelody::SpeakerMelody(std::unique_ptr<MelodyOutput> output)
    : m_output(std::move(output)), m_thread(std::make_unique<BeepThread>(m_event, *m_output))
{
    m_thread->start();
}

SpeakerMelody::~SpeakerMelody()
{
    // A melody that is playing ends first; the output bounds its own wait.
    m_thread->stop();
}

void SpeakerMelody::beep() { m_event.set(); }
