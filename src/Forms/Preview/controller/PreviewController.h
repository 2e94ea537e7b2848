#pragma once

#include "PreviewRender.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

class GarbageCollector;
class Mail;
class MessageBrowser;
class QAction;
class QLabel;
class QTabBar;
class QWidget;

// Shows one mail in the lower half of the preview window: a tab per part, the
// rendered text, a picture, or the picture error. The tab bar holds one page
// of parts at a time (a tab bar lays itself out again for every tab added, so
// thousands of tabs would stall the window); an entry at either end of the
// page turns to the neighbouring page. Reading and rendering run on
// short-lived threads that get a snapshot of the views and hand back a result;
// each request carries a generation number and only the newest one reaches the
// window. Each thread pins the mails it reads in the garbage collector until its
// result has landed (or was dropped). Main thread only, apart from the threads.
class PreviewController
{
public:
    // The window's parts; any may be missing (the window is closed).
    struct Widgets
    {
        QPointer<QTabBar> tabs;
        QPointer<MessageBrowser> text;
        QPointer<QLabel> image;
        QPointer<QLabel> error;
        QPointer<QAction> viewHeader;
        QPointer<QAction> viewHtmlSource;
        QPointer<QAction> viewSourceText;
        QPointer<QAction> viewSpamLog;
    };

    PreviewController();
    ~PreviewController();
    PreviewController(const PreviewController &) = delete;
    PreviewController &operator=(const PreviewController &) = delete;

    void setWidgets(const Widgets &value) { widgets = value; }
    const Widgets &getWidgets() const { return widgets; }
    // Whether a mail is still listed; called on the threads. By default: its
    // account's mail list holds it.
    void setListedCheck(std::function<bool(Mail *)> check) { listed = std::move(check); }
    // Null takes the program's collector.
    void setGarbageCollector(GarbageCollector *value) { collector = value; }
    // Called after every change of the shown content (the command states follow it).
    void setChangedHandler(std::function<void()> handler) { changed = std::move(handler); }

    // Asks for the file to save to: gets the proposed name, filter and folder,
    // answers false when cancelled, else the chosen file and filter.
    using SaveChooser = std::function<bool(QString &fileName, int &filter, const QString &folder)>;
    void setSaveChooser(SaveChooser chooser) { chooseFile = std::move(chooser); }

    // The most parts the tab bar shows at once.
    static constexpr int PartsPerPage = 100;

    void showMail(Mail *mail);
    void showMailPart(Mail *mail, int part);
    // The user chose a tab: its part, or the neighbouring page's nearest part.
    void showTab(Mail *mail, int tab);
    void clear();
    void resetMail(Mail *mail);
    bool isCurrentMail(const Mail *mail) const { return mail == shown; }
    void refreshMail(Mail *mail);
    bool isHtmlShown() const { return htmlShown; }
    // The part on the current tab, -1 without tabs.
    int currentPart() const;
    // The part a tab shows; -1 for a page entry or no tab.
    int partOfTab(int tab) const;
    // Saves the part on the current tab, or the whole message; a mail without
    // parts is saved whole.
    void saveMail(Mail *mail, bool wholeSource);
    // A link of the shown text was clicked.
    void linkClicked(const QUrl &url);

    // The generation of the newest request; a result of an older one is dropped.
    quint64 getGeneration() const { return generation; }

private:
    struct Result;
    struct Pin;
    // Whether the controller still exists, for the threads' listed check: the
    // check may reach into its owner, so the controller's end waits for a
    // running check and later ones are skipped.
    struct Life
    {
        std::mutex mutex;
        bool alive = true;
    };
    static bool stillListed(const std::shared_ptr<Life> &life, const std::function<bool(Mail *)> &check, Mail *mail);

    static void renderPart(Mail &mail, int part, const PreviewRender::Views &views, Result &result);
    PreviewRender::Views snapshotViews() const;
    bool hasWidgets() const;
    std::shared_ptr<Pin> pin();
    void start(const QString &threadName, std::function<void(Result &)> work, Mail *mail);
    void land(const Result &result);
    // Fills the tab bar with the page holding the part and makes its tab current.
    void fillTabs(int part);
    void clearTabs();
    // The part's tab on the page shown.
    int tabOfPart(int part) const;
    bool hasPreviousPage() const { return pageFirst > 0; }
    bool hasNextPage() const { return pageFirst + PartsPerPage < partNames.size(); }
    void showRtf(const QString &rtf);
    void showImage(const QImage &picture);
    void showImageError();
    void showError(const QString &text);
    void notifyChanged();
    void saveRtf(const QString &fileName);
    static void reportSaveError(const QString &error);

    Widgets widgets;
    std::function<bool(Mail *)> listed;
    GarbageCollector *collector = nullptr;
    std::function<void()> changed;
    SaveChooser chooseFile;

    Mail *shown = nullptr;
    int loaded = 0;
    bool htmlShown = false;
    QString shownRtf;      // the document on screen, for saving it as RTF
    QStringList partNames; // the labels of every part of the mail in the tabs
    int pageFirst = 0;     // the first part on the tab bar
    quint64 generation = 0;
    // Queued results check it: a result for a controller that is gone only releases its pin.
    std::shared_ptr<PreviewController *> self;
    std::shared_ptr<Life> life;
};
