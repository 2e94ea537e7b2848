/*
 * Runs the add-server wizard through its real form while the lookups for example.test end at local
 * ports. A test first says with lookupsGoTo which ports answer, then opens the form and moves on
 * with lookUp and testLogin. Both press Next and wait until it is enabled again or the form is
 * gone. The network limits, the host mapping and the executable folder are process-wide, so the
 * destructor resets them for the next test.
 */
#pragma once

#include "Forms/AddNewServer/AddNewServerController.h"
#include "Forms/AddNewServer/TFormNew.h"
#include "Forms/MessageBox/TFormMessageDialog.h"
#include "support/FakeLinks.h"
#include "Services/ISPDBRequesterThread.h"
#include "Platform/AppPaths.h"
#include "Platform/Http/HttpSend.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/GlobalSettings.h"
#include "support/FakeHttpServer.h"
#include "support/TestPeers.h"

#include "../NamedChild.h"
#include "../ScriptedPresenter.h"
#include "../TestController.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it has to be in the global namespace,
// where QString is. Failed comparisons then print readable text.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

// A message box the test saw, and the answer it gave.
struct ShownMessage
{
    QString text;
    unsigned flags = 0;
    bool plainText = false;
};

// The wizard with settings, a main-thread receiver for its threads, the
// lookup's hosts mapped to local servers and the test peers' CA trusted.
class WizardFixture : public ::testing::Test
{
protected:
    WizardFixture()
    {
        // If either file cannot be opened, the constructor carries on without the copy and reports
        // nothing itself.
        QFile ca(TestPeers::value("CA_FILE"));
        if (ca.open(QIODevice::ReadOnly)) {
            QFile copy(folder.filePath(QStringLiteral("cacert.pem")));
            if (copy.open(QIODevice::WriteOnly))
                copy.write(ca.readAll());
        }
        AppPaths::setExecutableFolderForTesting(folder.path());
        // A server that stalls ends a request within seconds instead of holding up the test run.
        HttpLimits limits;
        limits.connectTimeoutMs = 3000;
        limits.lowSpeedSeconds = 2;
        limits.totalTimeoutMs = 20000;
        HttpSend::setLimits(limits);
        queryLog.on.showLogLines = [this](QWidget *, const QStringList &lines) { detailsShown << lines; };
        preview.on.refreshPreviewServerList = [this] { ++previewRefreshed; };
        controller->link({queryLog, preview});
    }
    ~WizardFixture() override
    {
        // The wizard goes first, while the presenter, the fakes and the settings it was given
        // still exist.
        controller.reset();
        processReleases();
        HttpSend::setConnectTo({});
        HttpSend::setLimits(HttpLimits());
        ISPDBRequesterThread::setDatabaseAddress(QString());
        AppPaths::setExecutableFolderForTesting(QString());
    }

    // Every lookup location of example.test answered by the server on that
    // port (0: nobody listens), the database by the one given.
    void lookupsGoTo(quint16 autoconfigHttp, quint16 database = 0)
    {
        const auto to = [](const char *host, int port, quint16 local) {
            return QStringLiteral("%1:%2:127.0.0.1:%3").arg(QLatin1String(host)).arg(port).arg(local ? local : closed);
        };
        HttpSend::setConnectTo({to("autoconfig.example.test", 443, 0),
                                to("autoconfig.example.test", 80, autoconfigHttp), to("example.test", 443, 0),
                                to("example.test", 80, 0)});
        ISPDBRequesterThread::setDatabaseAddress(
            QStringLiteral("http://127.0.0.1:%1/v1.1/").arg(database ? database : closed));
    }

    TFormNew *form() const { return controller->newForm(); }
    int step() const { return form() ? form()->activeStep() : -1; }
    // Next is disabled while a lookup or login test runs. Without a form this is false, so a
    // closed wizard never counts as waiting.
    bool waiting() const { return form() && !child<QAction>(form(), "ActionNext")->isEnabled(); }

    TFormNew *open()
    {
        controller->show(nullptr);
        return form();
    }

    // Types the address and waits for the lookup's end.
    void lookUp(const QString &address)
    {
        child<QLineEdit>(form(), "EMailAddress")->setText(address);
        child<QAction>(form(), "ActionNext")->trigger();
        // This relies on the trigger disabling Next before it returns, as the wait would otherwise
        // end at once. A timeout is recorded as a failure, but the test goes on.
        EXPECT_TRUE(waitFor([this] { return !form() || !waiting(); }));
    }

    // Next on the user data step, then waits for the test's end.
    void testLogin()
    {
        child<QAction>(form(), "ActionNext")->trigger();
        EXPECT_TRUE(waitFor([this] { return !form() || !waiting(); }));
    }

    // The server takes a port and is destroyed when the lambda returns, which leaves a port number
    // where connections are refused.
    inline static quint16 closed = [] {
        auto server =
            std::make_unique<FakeHttpServer>([](const FakeHttpServer::Request &) { return FakeHttpServer::Reply{}; });
        return server->port();
    }();

    QTemporaryDir folder;
    GlobalSettings global{false};
    MainThreadReceiver receiver;
    FakeQueryLog queryLog;
    FakePreview preview;
    // Declared after the fakes, so it is also destroyed before them.
    std::unique_ptr<AddNewServerController> controller = std::make_unique<AddNewServerController>();
    QList<ShownMessage> shown;
    QList<QStringList> detailsShown;
    int previewRefreshed = 0;
    // What every message box is answered with; each is recorded.
    int answer = MessageCodes::ResultNo;
    ScriptedPresenter presenter{[this](TFormMessageDialog &dialog) {
        // Stays false when no label carries the message text.
        bool plain = false;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            if (label->text() == dialog.getText())
                plain = label->textFormat() == Qt::PlainText;
        shown.append({dialog.getText(), dialog.getFlags(), plain});
        dialog.done(answer);
    }};
};
