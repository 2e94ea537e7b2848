#pragma once

#include "Services/HttpRequestThread.h"
#include "Platform/AppPaths.h"
#include "Platform/Http/HttpSend.h"
#include "support/TestCertificates.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

// Runs requests on the calling thread: the thread itself is never started.
class RequestProbe : public HttpRequestThread
{
public:
    RequestProbe() : HttpRequestThread(QStringLiteral("RequestProbe")) {}

protected:
    void execute() override {}
};

inline QString localUrl(quint16 port, const QString &path)
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
}

// Short limits for the duration of a test; the program's own afterwards.
class ShortHttpLimits
{
public:
    explicit ShortHttpLimits(qsizetype maxBodyBytes = 1 << 20)
    {
        HttpLimits limits;
        limits.connectTimeoutMs = 3000;
        limits.lowSpeedSeconds = 1;
        limits.totalTimeoutMs = 20000;
        limits.maxBodyBytes = maxBodyBytes;
        HttpSend::setLimits(limits);
    }
    ~ShortHttpLimits() { HttpSend::setLimits(HttpLimits()); }
};

// A cacert.pem beside the "executable" that trusts the test CA.
class TrustedTestAuthority
{
public:
    TrustedTestAuthority()
    {
        QFile ca(folder.filePath(QStringLiteral("cacert.pem")));
        if (ca.open(QIODevice::WriteOnly))
            ca.write(TestCertificates::sharedAuthority().certificatePem);
        ca.close();
        AppPaths::setExecutableFolderForTesting(folder.path());
    }
    ~TrustedTestAuthority() { AppPaths::setExecutableFolderForTesting(QString()); }

private:
    QTemporaryDir folder;
};
