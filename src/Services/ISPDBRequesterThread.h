#pragma once

#include "Services/HttpRequestThread.h"

#include <QString>

#include <functional>

// Looks up the mail auto-configuration of an address's domain: the domain's
// autoconfig host, then its well-known path (each over https, then http), then
// the public auto-configuration database, whose answer is kept whatever it is.
class ISPDBRequesterThread : public HttpRequestThread
{
public:
    // Runs on the main thread once the lookup has ended.
    using Completion = std::function<void(ISPDBRequesterThread &thread)>;

    // Creates and starts the lookup; the caller keeps no pointer.
    static void start(const QString &domain, const QString &localPart, Completion completion);

    // 0 for HTTP 200, 1 for 404, 2 for anything else (no answer included).
    int getResult() const;
    QString getBody() const { return m_body; }
    QString getDomain() const { return m_domain; }

    // The public database; tests point it at a local server.
    static QString databaseAddress();
    static void setDatabaseAddress(const QString &address); // empty restores the built-in one
    // The URLs tried before the database, in their order.
    static QStringList domainLocations(const QString &domain, const QString &localPart);

protected:
    void execute() override;

private:
    ISPDBRequesterThread(const QString &domain, const QString &localPart, Completion completion);
    bool found() const;

    QString m_body;
    const QString m_domain;
    const QString m_localPart;
    const Completion m_completion;
};
