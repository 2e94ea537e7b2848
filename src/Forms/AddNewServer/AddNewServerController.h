#pragma once

#include "Forms/Base/BaseController.h"
#include "Forms/Links/Linked.h"
#include "Services/IspdbResult.h"

#include <QString>
#include <QStringList>

#include <memory>

class ISPDBRequesterThread;
class PreviewLinks;
class QueryLogLinks;
class TestServerThread;
class TFormNew;

// The new-account wizard: an e-mail address, the incoming server found for its
// domain (or typed in), the login data with a test login, and the query
// options. Nothing is created before the last step is confirmed.
//
// The lookup and the test run on threads of their own that hold only copies of
// what they need; their completion finds the form through this controller and
// is dropped when the form it was started for is gone.
class AddNewServerController : public BaseController
{
public:
    static constexpr int resumeInterval = 10; // minutes after a failed check
    static constexpr int defaultQueryInterval = 5;

    // The windows this one calls.
    struct Links
    {
        QueryLogLinks &queryLog;
        PreviewLinks &preview;
    };

    AddNewServerController();
    ~AddNewServerController() override;

    void link(const Links &given) { links.set(given); }

    TFormNew *newForm() const;

    void showStep(int step);
    void setInputEnabled(bool enabled);
    void startIspdbQuery(const QString &domain, const QString &localPart);
    void onIspdbQueryFinished(ISPDBRequesterThread &thread);
    void applyIspdbEntry(int index);
    void startServerTest();
    void onServerTestFinished(TestServerThread *thread);
    void showTestDetails();
    void offerFaq(const QString &text);
    void createServer();

    // Form handlers.
    void formShow();
    void nextExecute();
    void previousExecute();

    const IspdbResult *getLookupResult() const { return lookupResult.get(); }
    const QStringList &getTestLog() const { return testLog; }

    // Completions of a lookup or test that came after their form was gone (main thread).
    static int droppedCompletions() { return dropped; }

    // The protocol list's text of a looked-up entry ("IMAPS (SSL)", ...).
    static QString entryText(const IspdbServer &entry);

protected:
    void createForm() override;

private:
    Linked<Links> links;
    // Ties a thread's completion to the form it was started for.
    std::function<bool()> completionGuard();
    void connectForm(TFormNew *form);
    bool confirmUnencryptedLogin();

    std::unique_ptr<IspdbResult> lookupResult;
    QStringList testLog;
    // Counts the forms; a completion started under another count is dropped.
    std::shared_ptr<quint64> formGeneration = std::make_shared<quint64>(0);
    static inline int dropped = 0;
};
