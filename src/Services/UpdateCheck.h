#pragma once

#include "Services/HttpRequestThread.h"

#include <QString>

#include <functional>

class UiHooks;

// Fetches the version file from the program's web site, compares it with the
// running version and tells the user about a newer one, offering the download
// page. The request runs on the thread; the comparison and every message run
// on the main thread when the thread has ended.
class UpdateCheck : public HttpRequestThread
{
public:
    // States: 0 the check has started (text: the progress text), 2 a result
    // message is about to be shown, 1 the check has ended (after everything else).
    using StatusCallback = std::function<void(const QString &text, int state)>;

    // The running program as the check compares it.
    struct LocalVersion
    {
        QString text;
        bool beta = false;
        bool is64Bit = false;
    };

    // The remote version is shown without control characters, cut to this many
    // characters.
    static constexpr qsizetype maxVersionLength = 40;

    // On the main thread: reports state 0, then starts the check; the caller
    // keeps no pointer. The announcement, the download page and the failure
    // go to the user interface, which outlives the check.
    static void start(UiHooks &ui, bool manual, StatusCallback callback);

    // Greater than 0 when the remote version is newer; parts compared as numbers.
    static int compareVersions(const QString &remote, const QString &local);

    // A failed automatic check is reported once a day; this lets the next one
    // be reported again (main thread).
    static void forgetAutomaticFailure();

    // True while a result or failure message of a check is on the screen.
    static bool isBusy();

    // Where the version file and the download page are; tests point them at
    // local servers. Empty restores the program's own addresses.
    static void setAddresses(const QString &versionFile, const QString &downloadPage);
    static QString versionFileAddress();
    static QString downloadPageAddress();
    // Empty text restores the running program's version.
    static void setLocalVersion(const LocalVersion &version);
    static LocalVersion localVersion();

protected:
    void execute() override;

private:
    enum class Outcome { None, Result, Failure };

    UpdateCheck(UiHooks &ui, bool manual, StatusCallback callback);
    void onTerminate();
    void reportResult();
    void reportFailure();

    UiHooks &m_ui;
    const bool m_manual;
    const StatusCallback m_callback;
    QString m_remoteVersion;
    Outcome m_outcome = Outcome::None;
};
