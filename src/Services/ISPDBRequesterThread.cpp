/*
 * Tries a fixed list of URLs one after another and stops at the first usable settings document.
 * The static start() creates the object, execute() overwrites m_body and the base's result code
 * with each request, and the completion then reads both from the thread. The database address is
 * shared by all lookups, so a mutex guards it.
 */
#include "Services/ISPDBRequesterThread.h"

#include "Accounts/ServerTexts.h"

#include <QUrl>

#include <cctype>

#include <mutex>
#include <stdexcept>

using ServerTexts::_;

namespace {

const QString builtInDatabase = QStringLiteral("https://autoconfig.thunderbird.net/v1.1/");
// A public provider's web-mail start page, the one redirect target allowed.
const QString webmailStartPage = QStringLiteral("https://mail.yahoo.com/");

std::mutex databaseMutex;
QString testDatabase;

// Only a host name may become the host part of the URLs.
bool isHostName(const QString &domain)
{
    // An international name is checked in its ASCII form: "bücher.example" becomes
    // "xn--bcher-kva.example". A name that cannot be converted comes back empty and is refused.
    const QByteArray ace = QUrl::toAce(domain);
    if (ace.isEmpty())
        return false;
    for (const char c : ace)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'))
            return false;
    return true;
}

} // namespace

void ISPDBRequesterThread::start(const QString &domain, const QString &localPart, Completion completion)
{
    auto *thread = new ISPDBRequesterThread(domain, localPart, std::move(completion));
    // The qualified name is needed because the static start() hides the base's start().
    thread->Thread::start();
}

ISPDBRequesterThread::ISPDBRequesterThread(const QString &domain, const QString &localPart, Completion completion)
    : HttpRequestThread(QStringLiteral("ISPDBRequesterThread")), m_domain(domain), m_localPart(localPart),
      m_completion(std::move(completion))
{
    addAllowedRedirect(webmailStartPage);
    // The thread frees itself after this handler, so the reference given to the completion is
    // valid only during the call.
    setOnTerminate([this] {
        if (m_completion)
            m_completion(*this);
    });
}

QString ISPDBRequesterThread::databaseAddress()
{
    std::lock_guard guard(databaseMutex);
    return testDatabase.isEmpty() ? builtInDatabase : testDatabase;
}

void ISPDBRequesterThread::setDatabaseAddress(const QString &address)
{
    std::lock_guard guard(databaseMutex);
    testDatabase = address;
}

QStringList ISPDBRequesterThread::domainLocations(const QString &domain, const QString &localPart)
{
    // The address is a query value: encoded, so that it cannot change the URL.
    const QString address = QString::fromLatin1(QUrl::toPercentEncoding(localPart + QLatin1Char('@') + domain));
    // The scheme is left off so that https and http share the rest. For "ann" at example.org it
    // ends in "emailaddress=ann%40example.org".
    const QString autoconfig =
        QStringLiteral("://autoconfig.") + domain + QStringLiteral("/mail/config-v1.1.xml?emailaddress=") + address;
    const QString wellKnown =
        QStringLiteral("://") + domain + QStringLiteral("/.well-known/autoconfig/mail/config-v1.1.xml");
    return {QStringLiteral("https") + autoconfig, QStringLiteral("http") + autoconfig,
            QStringLiteral("https") + wellKnown, QStringLiteral("http") + wellKnown};
}

bool ISPDBRequesterThread::found() const
{
    // Status 200 alone is not enough, since a web server may answer an unknown path with an
    // ordinary page.
    return getResultCode() == 200 && !m_body.isEmpty() && m_body.contains(QLatin1String("<clientConfig"));
}

void ISPDBRequesterThread::execute()
{
    try {
        if (!isHostName(m_domain))
            throw std::runtime_error(_("Invalid domain name").toStdString());
        for (const QString &url : domainLocations(m_domain, m_localPart)) {
            m_body = get(url);
            if (found())
                return;
        }
        // This answer is not tested with found(), so getResult() reports the database's own
        // status: a 404 here gives 1.
        m_body = get(databaseAddress() + m_domain);
    } catch (const std::exception &exception) {
        setException(exception);
    }
}

int ISPDBRequesterThread::getResult() const
{
    switch (getResultCode()) {
    case 200: return 0;
    case 404: return 1;
    default: return 2;
    }
}
