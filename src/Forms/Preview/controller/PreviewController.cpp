/*
 * Renders mail parts on threads of their own and puts the outcome into the preview's widgets on
 * the main thread. Showing a mail or a part copies the view settings and calls start, which raises
 * the generation, pins the garbage collector and launches the thread. There renderPart fills a
 * Result, and land accepts it on the main thread unless a newer request or a clear has raised the
 * generation since. The tab functions convert between part numbers and tab positions, which differ
 * by the page's first part and by the leading page entry.
 */
#include "PreviewController.h"

#include "Accounts/GarbageCollector.h"
#include "Mail/Mail.h"
#include "Platform/MainThreadCall.h"
#include "Accounts/BasePropertyServer.h"
#include "Forms/MessageBox/MessageController.h"
#include "Forms/Preview/MessageBrowser.h"
#include "Forms/Preview/Savemail.h"
#include "Forms/Sections.h"
#include "Platform/Threadhelper.h"
#include "Forms/RichText/LinkTargets.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/TextFormat.h"
#include "PreviewImage.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsDetail.h"
#include "Settings/UiHooks.h"

#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>

using Gettext::_;

// Holds the preview's registration in the garbage collector; the last copy to
// go releases it, on whichever thread that is.
struct PreviewController::Pin
{
    // Locks once per Pin, not per copy of the shared pointer; without a collector both ends do
    // nothing.
    explicit Pin(GarbageCollector *collector) : collector(collector)
    {
        if (collector)
            collector->lock(GarbageCollector::previewUser);
    }
    ~Pin()
    {
        if (collector)
            collector->unlock(GarbageCollector::previewUser);
    }
    // A copied Pin would unlock a second time for a single lock, so sharing goes through
    // shared_ptr.
    Pin(const Pin &) = delete;
    Pin &operator=(const Pin &) = delete;
    GarbageCollector *const collector;
};

// Written on the preview thread and read on the main thread after the handover, so the two never
// use it at once and it needs no lock.
struct PreviewController::Result
{
    quint64 generation = 0;
    Mail *mail = nullptr;
    bool withTabs = false;
    QStringList tabs;
    int tab = 0;
    bool image = false;
    QString rtf;
    QImage picture;
    bool textPart = false; // a text part was rendered: the mail becomes the shown one
    // Becomes the controller's loaded count; a nonzero value there lets showMail skip a mail that
    // is already shown.
    int loaded = 0;
    bool html = false;
    bool unreadable = false; // the swapped-out text could not be read back
};

namespace {

bool defaultListed(Mail *mail)
{
    BasePropertyServer *account = mail->getServer();
    return account && account->getMailList().contains(mail);
}

bool checked(const QPointer<QAction> &action) { return action && action->isChecked(); }

// The entry of the parts from first to before end, counted from 1 for the user.
QString pageLabel(qsizetype first, qsizetype end)
{
    // The end is exclusive and the first part counts from 0, so first 100 and end 200 read "Parts
    // 101 to 200".
    return TextFormat::format(_("Parts %s to %s"), {qint64(first + 1), qint64(end)});
}

} // namespace

// Runs on a preview thread.
void PreviewController::renderPart(Mail &mail, int part, const PreviewRender::Views &views, Result &result)
{
    Attachments &parts = mail.getAttachments();
    const ImageType kind = parts.getImageType(part);
    // The source view comes before the kind of the part, so with it on even an image part is shown
    // as text.
    if (views.sourceText) {
        result.rtf = PreviewRender::sourceRtf(mail, part, views);
    } else if (kind == ImageType::None) {
        result.textPart = true;
        result.loaded = mail.getSource().count();
        result.html = parts.getType(part) == QLatin1String("text/html");
        result.rtf = PreviewRender::partRtf(mail, part, result.html, views);
    } else {
        result.image = true;
        result.picture = PreviewImage::getImage(mail, part);
    }
}

PreviewController::PreviewController()
    : listed(defaultListed), self(std::make_shared<PreviewController *>(this)), life(std::make_shared<Life>())
{}

PreviewController::~PreviewController()
{
    std::lock_guard guard(life->mutex);
    life->alive = false;
}

bool PreviewController::stillListed(const std::shared_ptr<Life> &life, const std::function<bool(Mail *)> &check,
                                    Mail *mail)
{
    // The check runs with the mutex held, so it must not wait for the main thread: that thread may
    // be in the destructor, waiting for the same mutex. The alive flag is tested first, which
    // keeps the check from being called once the controller has gone.
    std::lock_guard guard(life->mutex);
    return life->alive && check(mail);
}

// The view actions are left out on purpose: a missing action simply counts as unchecked.
bool PreviewController::hasWidgets() const { return widgets.tabs && widgets.text && widgets.image && widgets.error; }

// Widgets belong to the main thread, so their state is copied here and the preview thread works
// from the copy.
PreviewRender::Views PreviewController::snapshotViews() const
{
    PreviewRender::Views views;
    views.header = checked(widgets.viewHeader);
    views.htmlSource = checked(widgets.viewHtmlSource);
    views.sourceText = checked(widgets.viewSourceText);
    views.spamLog = checked(widgets.viewSpamLog);
    if (widgets.text) {
        const QColor background = widgets.text->palette().color(QPalette::Base);
        // The three channels add up to at most 765, so the limit lies near the middle: 30, 30, 30
        // gives 90 and is dark, while 128, 128, 128 gives 384 and is not.
        views.dark = background.red() + background.green() + background.blue() < 384;
    }
    if (SettingsDetail *detail = Sections::detail())
        views.preferHtml = detail->getPreferHtmlContent();
    return views;
}

std::shared_ptr<PreviewController::Pin> PreviewController::pin()
{
    // A collector that was set explicitly wins over the one from the global settings; with
    // neither, the Pin is empty.
    GarbageCollector *gc = collector;
    if (!gc && GlobalSettings::instance)
        gc = GlobalSettings::instance->getGarbageCollector();
    return std::make_shared<Pin>(gc);
}

void PreviewController::start(const QString &threadName, std::function<void(Result &)> work, Mail *mail)
{
    const quint64 requested = ++generation;
    // Pinned before the thread looks at the mail: a check that removes it
    // meanwhile hands it to the collector, which keeps it until we are done.
    std::shared_ptr<Pin> held = pin();
    // The thread body captures copies and this weak pointer instead of the controller itself,
    // which may be destroyed while the thread still runs.
    std::weak_ptr<PreviewController *> owner = self;
    std::function<bool(Mail *)> isListed = listed;
    auto body = [requested, mail, held, owner, isListed, alive = life, work = std::move(work)]() {
        // Nothing is handed back for a mail that is no longer listed, so the window stays as it
        // is.
        if (!stillListed(alive, isListed, mail))
            return;
        auto result = std::make_shared<Result>();
        result->generation = requested;
        result->mail = mail;
        // Read back once before the render: a mail whose file cannot be read
        // shows an error, never an empty text.
        if (mail->ensureLoaded())
            work(*result);
        else
            result->unreadable = true;
        // The pin travels with the result, because land may still store and compare the mail
        // pointer after the thread body has ended.
        MainThreadCall::run([owner, result, held]() {
            if (const auto controller = owner.lock())
                (*controller)->land(*result);
        });
    };
    ThreadHelper::AnonymousThread::create(std::move(body), threadName)->start();
}

void PreviewController::showMail(Mail *mail)
{
    // A mail already on screen is not rendered again until resetMail has set the loaded count to
    // 0.
    if (!mail || (mail == shown && loaded != 0) || !hasWidgets())
        return;
    const PreviewRender::Views views = snapshotViews();
    // Showing the same mail again passes the current part on, so that chooseTab can stay on it.
    const bool keepIndex = mail == shown;
    const int currentIndex = currentPart();
    start(
        QStringLiteral("showMail"),
        [mail, views, keepIndex, currentIndex](Result &result) {
            result.withTabs = true;
            result.tabs = PreviewRender::tabNames(*mail, views.sourceText);
            result.tab = PreviewRender::chooseTab(result.tabs, keepIndex, currentIndex, views.preferHtml);
            renderPart(*mail, result.tab, views, result);
        },
        mail);
}

void PreviewController::showMailPart(Mail *mail, int part)
{
    if (!mail || GlobalSettings::isTerminating() || !hasWidgets())
        return;
    // A part outside the shown page needs the tabs rebuilt. With the page starting at 0, part 42
    // only switches the tab, while part 100 brings in the next page.
    if (part >= 0 && part < partNames.size() && (part < pageFirst || part >= pageFirst + PartsPerPage)) {
        fillTabs(part);
    } else {
        // QTabBar would report the new index through its signals, as if the user had chosen the
        // tab.
        const QSignalBlocker quiet(widgets.tabs.data());
        widgets.tabs->setCurrentIndex(tabOfPart(part));
    }
    const PreviewRender::Views views = snapshotViews();
    start(
        QStringLiteral("showMailPart"),
        [mail, part, views](Result &result) {
            result.tab = part;
            renderPart(*mail, part, views, result);
        },
        mail);
}

void PreviewController::showTab(Mail *mail, int tab)
{
    if (!widgets.tabs)
        return;
    // On a page starting at part 100, tab 0 leads to part 99 and the trailing entry to part 200,
    // the nearest part on either side.
    if (hasPreviousPage() && tab == 0)
        showMailPart(mail, pageFirst - 1);
    else if (hasNextPage() && tab == widgets.tabs->count() - 1)
        showMailPart(mail, pageFirst + PartsPerPage);
    else
        showMailPart(mail, partOfTab(tab));
}

void PreviewController::land(const Result &result)
{
    // Checked again on arrival, since the window may have closed or another request started while
    // the thread was rendering.
    if (result.generation != generation || GlobalSettings::isTerminating() || !hasWidgets())
        return;
    if (result.unreadable) {
        // Nothing of the mail shown before stays: its tabs, its text or what a save would write.
        clear();
        showError(SaveMail::unreadableText());
        return;
    }
    // Only showMail delivers tab names; for showMailPart the tab was already switched when the
    // request was made.
    if (result.withTabs) {
        partNames = result.tabs;
        fillTabs(result.tab);
    }
    if (result.textPart) {
        shown = result.mail;
        loaded = result.loaded;
        htmlShown = result.html;
    }
    if (result.image)
        showImage(result.picture);
    else
        showRtf(result.rtf);
}

void PreviewController::showRtf(const QString &rtf)
{
    widgets.image->hide();
    widgets.error->hide();
    shownRtf = rtf;
    widgets.text->showRtf(rtf);
    widgets.text->moveCursor(QTextCursor::Start);
    widgets.text->show();
    notifyChanged();
}

void PreviewController::showImage(const QImage &picture)
{
    // A null picture means the part gave no image, so the error label takes its place.
    if (picture.isNull()) {
        showImageError();
    } else {
        widgets.text->hide();
        widgets.error->hide();
        widgets.image->setPixmap(QPixmap::fromImage(picture));
        widgets.image->show();
    }
    notifyChanged();
}

void PreviewController::showImageError()
{
    showError(_("The image could not be shown, most probably because you need to download the whole e-mail first."));
}

void PreviewController::showError(const QString &text)
{
    widgets.text->hide();
    widgets.image->hide();
    widgets.error->setText(text);
    widgets.error->show();
}

void PreviewController::clear()
{
    // Whatever is still being rendered belongs to what is cleared.
    ++generation;
    if (!shown)
        return;
    shown = nullptr;
    loaded = 0;
    clearTabs();
    partNames.clear();
    pageFirst = 0;
    shownRtf.clear();
    if (widgets.text)
        widgets.text->clear();
    if (widgets.image)
        widgets.image->clear();
    notifyChanged();
}

// Draws nothing by itself. The mail stays the shown one, so the next showMail renders it again and
// keeps the current part.
void PreviewController::resetMail(Mail *mail)
{
    if (mail == shown)
        loaded = 0;
}

void PreviewController::refreshMail(Mail *mail)
{
    // Has an effect only after resetMail, as showMail returns at once while the loaded count is
    // not 0.
    if (mail == shown)
        showMail(mail);
}

void PreviewController::fillTabs(int part)
{
    clearTabs();
    const QSignalBlocker quiet(widgets.tabs.data());
    // Integer division rounds down to the start of the page: part 250 gives 200. A negative part
    // gives the first page.
    pageFirst = part > 0 ? part / PartsPerPage * PartsPerPage : 0;
    // The last page may be short: with 230 names and a page starting at 200, the end is 230.
    const qsizetype end = std::min(qsizetype(pageFirst) + PartsPerPage, partNames.size());
    if (hasPreviousPage())
        widgets.tabs->addTab(QStringLiteral("\u00AB ") + pageLabel(pageFirst - PartsPerPage, pageFirst));
    for (qsizetype i = pageFirst; i < end; ++i)
        widgets.tabs->addTab(partNames.at(i));
    if (hasNextPage())
        widgets.tabs->addTab(pageLabel(end, std::min(end + PartsPerPage, partNames.size()))
                             + QStringLiteral(" \u00BB"));
    widgets.tabs->setCurrentIndex(tabOfPart(part));
}

void PreviewController::clearTabs()
{
    if (!widgets.tabs)
        return;
    // Removing the current tab makes QTabBar pick another and signal it, which would look like a
    // choice by the user.
    const QSignalBlocker quiet(widgets.tabs.data());
    while (widgets.tabs->count() > 0)
        widgets.tabs->removeTab(widgets.tabs->count() - 1);
}

// The entry for the previous page takes tab 0 and shifts the rest by one: on the page starting at
// 100, part 150 is on tab 51. The part must lie on the shown page.
int PreviewController::tabOfPart(int part) const { return part - pageFirst + (hasPreviousPage() ? 1 : 0); }

int PreviewController::partOfTab(int tab) const
{
    const int onPage = tab - (hasPreviousPage() ? 1 : 0);
    // With the page starting at 100 and more parts to follow, tab 0 gives -1 and tab 101 gives
    // 100, so both page entries are rejected.
    if (tab < 0 || onPage < 0 || (hasNextPage() && onPage >= PartsPerPage))
        return -1;
    return pageFirst + onPage;
}

int PreviewController::currentPart() const { return widgets.tabs ? partOfTab(widgets.tabs->currentIndex()) : -1; }

void PreviewController::linkClicked(const QUrl &url)
{
    // The view reports allowed targets only; checked again here, where it is opened.
    if (!LinkTargets::isAllowed(url))
        return;
    SettingsDetail *detail = Sections::detail();
    // Without settings to consult, the question is asked.
    if (!detail || detail->getWarnOnLinkClick()) {
        const QString question =
            _("Do you really want to open the following URL?") + QStringLiteral("\n\n") + url.toString();
        if (MessageController::show(question, MessageCodes::IconQuestion | MessageCodes::YesNo, 6)
            != MessageCodes::ResultYes)
            return;
    }
    // An argument vector, never a shell command line.
    Sections::ui().startProgram(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)}, _("Cannot open URL!"));
}

void PreviewController::notifyChanged()
{
    if (changed)
        changed();
}
