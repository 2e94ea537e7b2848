/*
 * Fetches a version text on a worker thread and reports on it from the main thread. execute()
 * stores only the text and an outcome; onTerminate() reads both and chooses between the result and
 * the failure message. The process-wide busy flag, set while a message is open, keeps another
 * check from fetching or from opening a second one. The addresses and the local version can be
 * overridden, and a mutex guards these overrides because the worker reads them too.
 */
#include "Services/UpdateCheck.h"

#include "Accounts/ServerTexts.h"
#include "Services/VersionInfo.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Settings/UiHooks.h"

#include <QDate>
#include <QStringList>

#include <atomic>
#include <limits>
#include <mutex>

using ServerTexts::_;

namespace {

// Atomic because the reports set it on the main thread while execute() reads it on the worker.
std::atomic<bool> busy{false};
// An automatic check that fails while offline would otherwise say so every
// time it is due again.
QDate lastAutomaticFailure; // main thread only

// Guards the three overrides below.
std::mutex addressMutex;
QString versionFileOverride;
QString downloadPageOverride;
UpdateCheck::LocalVersion localVersionValue;

// The remote version as it may be shown: line breaks, other control
// characters and those that turn the direction of text become blanks, and it is
// cut to the length limit without splitting a character.
QString displayableVersion(const QString &text)
{
    QString result;
    // Going by code points keeps surrogate pairs whole, while the limit counts UTF-16 units: with
    // 39 units collected, a character of two units would make 41, so it is dropped and the result
    // stays at 39.
    for (char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            c = U' ';
        const QString character = QString::fromUcs4(&c, 1);
        if (result.size() + character.size() > UpdateCheck::maxVersionLength)
            break;
        result += character;
    }
    return result;
}

// Marks a message of a check as open while it lives.
struct BusyScope
{
    BusyScope() { busy.store(true); }
    // The flag is no counter, so scopes must not nest: the inner one would clear it while the
    // outer message is still open. onTerminate() checks the flag before it calls a report.
    ~BusyScope() { busy.store(false); }
};

} // namespace

void UpdateCheck::start(UiHooks &ui, bool manual, StatusCallback callback)
{
    auto *thread = new UpdateCheck(ui, manual, std::move(callback));
    thread->Thread::start();
}

UpdateCheck::UpdateCheck(UiHooks &ui, bool manual, StatusCallback callback)
    : HttpRequestThread(QStringLiteral("UpdateCheckThread")), m_ui(ui), m_manual(manual),
      m_callback(std::move(callback))
{
    // onTerminate() is set before the thread starts. State 0 is reported from the constructor, so
    // it reaches the caller before the worker can do anything.
    setOnTerminate([this] { onTerminate(); });
    if (m_callback)
        m_callback(_("Checking for new version"), 0);
}

// A null date never equals today's, so the next automatic failure passes the test in
// reportFailure().
void UpdateCheck::forgetAutomaticFailure() { lastAutomaticFailure = QDate(); }

bool UpdateCheck::isBusy() { return busy.load(); }

void UpdateCheck::setAddresses(const QString &versionFile, const QString &downloadPage)
{
    std::lock_guard guard(addressMutex);
    versionFileOverride = versionFile;
    downloadPageOverride = downloadPage;
}

QString UpdateCheck::versionFileAddress()
{
    std::lock_guard guard(addressMutex);
    return versionFileOverride.isEmpty() ? GlobalSettings::versionFileAddress : versionFileOverride;
}

QString UpdateCheck::downloadPageAddress()
{
    std::lock_guard guard(addressMutex);
    return downloadPageOverride.isEmpty() ? GlobalSettings::downloadAddress : downloadPageOverride;
}

void UpdateCheck::setLocalVersion(const LocalVersion &version)
{
    std::lock_guard guard(addressMutex);
    localVersionValue = version;
}

UpdateCheck::LocalVersion UpdateCheck::localVersion()
{
    std::lock_guard guard(addressMutex);
    // The text decides whether the override counts; without it, the override's beta and 64-bit
    // flags are ignored as well.
    if (!localVersionValue.text.isEmpty())
        return localVersionValue;
    VersionInfo &version = VersionInfo::instance();
    return {version.getVersionText(), version.isBeta(), version.is64Bit()};
}

// Compares part by part from the left, and the first difference decides: "2.10" against "2.9"
// gives 10 - 9 = 1, so the remote one is newer. When all shared parts are equal, the version with
// fewer parts is the older one, even if the extra part is zero: "2.1" against "2.1.0" gives -1. An
// empty text has no parts and is older than any other; two empty ones are equal.
int UpdateCheck::compareVersions(const QString &remote, const QString &local)
{
    const QStringList remoteParts = remote.isEmpty() ? QStringList() : remote.split(QLatin1Char('.'));
    const QStringList localParts = local.isEmpty() ? QStringList() : local.split(QLatin1Char('.'));
    const qsizetype parts = qMax(remoteParts.size(), localParts.size());
    for (qsizetype i = 0; i < parts; ++i) {
        if (i >= remoteParts.size())
            return -1;
        if (i >= localParts.size())
            return 1;
        // A part that is not a number counts as 0.
        const qint64 remoteNumber = remoteParts.at(i).toLongLong();
        const qint64 localNumber = localParts.at(i).toLongLong();
        if (remoteNumber != localNumber) {
            // Clamped before narrowing, since a plain cast could flip the sign: 3000000000 - 1
            // would become negative as an int, but is returned as 2147483647.
            const qint64 difference = remoteNumber - localNumber;
            return static_cast<int>(
                qBound(qint64(std::numeric_limits<int>::min()), difference, qint64(std::numeric_limits<int>::max())));
        }
    }
    return 0;
}

void UpdateCheck::execute()
{
    // With a message open the request is skipped. The outcome stays None, so onTerminate() shows
    // nothing even if that message has been closed by then.
    if (busy.load())
        return;
    try {
        m_remoteVersion = displayableVersion(get(versionFileAddress()).trimmed());
        if (getResultCode() == 200 && !m_remoteVersion.isEmpty()) {
            // Reached only after a usable answer; a failed check leaves the recorded time as it
            // was.
            if (GlobalSettings::instance && GlobalSettings::instance->getCommon())
                GlobalSettings::instance->getCommon()->setLastUpdateCheck();
            m_outcome = Outcome::Result;
        } else {
            m_outcome = Outcome::Failure;
        }
    } catch (const std::exception &exception) {
        setException(exception);
        m_outcome = Outcome::Failure;
    }
}

void UpdateCheck::onTerminate()
{
    // Another check's message may have opened since this thread began.
    if (!busy.load() && !GlobalSettings::isTerminating()) {
        if (m_outcome == Outcome::Result)
            reportResult();
        else if (m_outcome == Outcome::Failure)
            reportFailure();
    }
    // Sent in every case, also when the check was skipped or the program is terminating, and only
    // after a message has been answered.
    if (m_callback)
        m_callback(QString(), 1);
}

void UpdateCheck::reportResult()
{
    BusyScope scope;
    // One copy serves both the comparison and the texts, so they agree even if setLocalVersion()
    // is called meanwhile.
    const LocalVersion local = localVersion();
    const QString betaSuffix = local.beta ? QStringLiteral(" Beta") : QString();
    const QString bitSuffix = local.is64Bit ? QStringLiteral(" 64bit") : QString();
    const int comparison = compareVersions(m_remoteVersion, local.text);
    const unsigned icon = MessageCodes::IconWarning;
    // A beta counts as older than the release of the same number: a local "2.5" beta is offered a
    // remote "2.5", although the comparison gives 0.
    if (comparison > 0 || (comparison == 0 && local.beta)) {
        // State 2 has to go out first, since showMessage() returns only with the user's answer.
        if (m_callback)
            m_callback(QString(), 2);
        const QString download = downloadPageAddress();
        const QString text = _("There is a newer version!") + QStringLiteral("\n\n")
                             + _("The current Velmorant version is") + QLatin1Char(' ') + m_remoteVersion
                             + QStringLiteral(".\n") + _("Your Velmorant version is") + QLatin1Char(' ') + local.text
                             + betaSuffix + bitSuffix + QStringLiteral(".\n\n")
                             + _("Do you want to open the Velmorant website?") + QStringLiteral("\n\n") + download;
        if (m_ui.showMessage(text, icon | MessageCodes::YesNo, MessageCodes::ImageUpdateCheck)
            == MessageCodes::ResultYes)
            m_ui.startProgram(QStringLiteral("xdg-open"), {download}, _("Cannot open URL!"));
        return;
    }
    // An automatic check stays silent when there is nothing newer to offer.
    if (!m_manual)
        return;
    if (m_callback)
        m_callback(QString(), 2);
    QString text;
    // A beta that gets here has a higher number than the remote version, since an equal one has
    // returned above.
    if (m_remoteVersion != local.text || local.beta)
        text = _("Your version") + QLatin1Char(' ') + local.text + betaSuffix + bitSuffix + QLatin1Char(' ')
               + _("is newer than the current version") + QLatin1Char(' ') + m_remoteVersion + QLatin1Char('!');
    else
        text = _("You are using the latest version") + QLatin1Char(' ') + m_remoteVersion + QLatin1Char('.');
    m_ui.showMessage(text, icon, MessageCodes::ImageUpdateCheck);
}

void UpdateCheck::reportFailure()
{
    // The first automatic failure of a day is shown and its date kept; later ones on that day end
    // here. The date is held in memory only, so a restarted program reports again. A manual check
    // neither reads nor sets it and always reports.
    if (!m_manual) {
        const QDate today = QDate::currentDate();
        if (lastAutomaticFailure == today)
            return;
        lastAutomaticFailure = today;
    }
    BusyScope scope;
    const QString text = _("Update request could not be performed.") + QStringLiteral("\n\n")
                         + _("Maybe the server is not available or you currently have no Internet access.")
                         + QStringLiteral("\n\n") + getResultText();
    m_ui.showMessage(text, MessageCodes::Ok, MessageCodes::ImageUpdateCheck);
}
