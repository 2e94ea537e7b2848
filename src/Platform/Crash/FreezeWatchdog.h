#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Watches the main thread's event loop: when it has not run for the threshold,
// one crash report with the main thread's backtrace is appended. It only
// reports; the program goes on, and a later freeze is reported again.
// Created, started and destroyed on the main thread.
class FreezeWatchdog : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultThreshold{20000};

    explicit FreezeWatchdog(std::chrono::milliseconds threshold = defaultThreshold, QObject *parent = nullptr);
    ~FreezeWatchdog() override;

    void start();
    void stop();

    // Freezes reported so far (read from any thread).
    int reportCount() const;

private:
    void beat();
    void watch();
    void reportFreeze(std::chrono::milliseconds silence);

    const std::chrono::milliseconds m_threshold;
    const std::chrono::milliseconds m_beatInterval;
    QTimer m_heartbeat;
    pthread_t m_mainThread{};
    long m_mainSystemThreadId = 0;
    QString m_mainThreadName;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::chrono::steady_clock::time_point m_lastBeat;
    bool m_stopping = false;
    bool m_reportedThisFreeze = false;
    int m_reportCount = 0;
    std::thread m_watcher;
};
