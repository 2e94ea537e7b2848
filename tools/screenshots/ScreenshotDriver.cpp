// velmorant-screenshots: the program itself, started with a script that opens
// its windows one after the other and saves each as a PNG picture.
//
//   velmorant-screenshots prepare DARK LANGUAGE IMAPS_HOST:PORT POP3S_HOST:PORT IMAP_HOST:PORT
//       adds the screenshot accounts (IMAPS alice, POP3S bob, a manual IMAP
//       account with STARTTLS for carol) and the theme and language to the
//       settings, saves, ends
//   velmorant-screenshots capture OUT_FOLDER SUFFIX [picture...]
//       checks every account, waits for the mail, then saves the windows as
//       OUT_FOLDER/<picture>-<SUFFIX>.png; only the pictures whose names start
//       with one given, when any is given
//
// Passwords come from the environment (ALICE_PASS, BOB_PASS, CAROL_PASS), and
// the wizard's server from SCREENSHOT_IMAPS, as scripts/screenshots hands them
// over from the test peers.
#include "Accounts/Servers.h"
#include "Accounts/ImapServer.h"
#include "Accounts/Pop3Server.h"
#include "Forms/AddNewServer/TFormNew.h"
#include "Forms/Configuration/TFormConfiguration.h"
#include "Forms/EditServer/TFormEdit.h"
#include "Forms/Links/AccountDialogLinks.h"
#include "Forms/Links/CoreLinks.h"
#include "Forms/Links/InformationLinks.h"
#include "Forms/Links/NotifyLinks.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/MessageDispatcher.h"
#include "Forms/Preview/TFormPreview.h"
#include "Forms/Links/MainWindowLinks.h"
#include "Forms/Links/PreviewLinks.h"
#include "Program/Program.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Program/StartupSwitches.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>

namespace {

// One server as given on the command line or in SCREENSHOT_IMAPS.
struct Address
{
    QString host;
    int port = 0;
};

// Splits at the last colon, so "localhost:1993" gives "localhost" and 1993, and colons inside the
// host stay with the host. Without a colon the whole text becomes the host; a port that is not a
// number becomes 0.
Address address(const char *text)
{
    const QString value = QString::fromLocal8Bit(text);
    const qsizetype colon = value.lastIndexOf(u':');
    return {value.left(colon), value.mid(colon + 1).toInt()};
}

// Fills in a freshly made account and appends it to the global server list, which is what save()
// and a later capture run work from. The password is read from the named environment variable
// here; when that is unset the password is empty.
BaseServer *addAccount(BaseServer *account, const QString &label, const Address &at, const char *user,
                       const char *passwordVariable, bool implicitTls, bool startTls, QueryMode mode)
{
    account->setDescription(label);
    account->setLogin(at.host, QString::fromLatin1(user), qEnvironmentVariable(passwordVariable));
    account->setPort(at.port);
    account->setSecurity(implicitTls, startTls, false, false, false);
    account->setIntervals(15, 0);
    account->setMode(mode);
    account->setCallbacks(&MessageDispatcher::postServerEvent, &MessageDispatcher::postMailEvent);
    GlobalSettings::instance->getServers()->append(account);
    return account;
}

// Changes the settings in memory and saves them once at the end. A capture run is a separate start
// of the program that relies on what was stored here.
void prepare(bool dark, const QString &language, const Address &imaps, const Address &pop3s, const Address &imap)
{
    SettingsCommon *common = GlobalSettings::instance->getCommon();
    common->setLanguage(language);
    common->setDarkMode(dark ? 1 : 0);
    // The order of these three calls matters: captureSteps reaches the accounts by position and
    // takes 0 for alice and 1 for bob. Carol comes last and is not waited for there.
    addAccount(new ImapServer(-1, {}, {}), QStringLiteral("alice@example.test"), imaps, "alice", "ALICE_PASS", true,
               false, QueryMode::Automatic);
    addAccount(new Pop3Server(-1, {}, {}), QStringLiteral("bob@example.test (POP3)"), pop3s, "bob", "BOB_PASS", true,
               false, QueryMode::Automatic);
    addAccount(new ImapServer(-1, {}, {}), QStringLiteral("carol@example.test"), imap, "carol", "CAROL_PASS", false,
               true, QueryMode::Manual);
    if (!GlobalSettings::instance->save())
        std::fprintf(stderr, "velmorant-screenshots: the settings were not saved\n");
}

// One step of the script: runs until it answers true, or its time is up.
struct Step
{
    QString name;
    // Called again on every tick until it answers true, so whatever it does before answering false
    // is repeated.
    std::function<bool()> run;
    // Checked only between two calls of run; a call that blocks is not interrupted.
    int seconds = 20;
};

// Runs the queued steps one at a time from a timer in the application's event loop. Between two
// ticks the loop is free to lay out and paint windows and to handle the mail traffic, which a
// plain sequence of calls would hold up. Steps that wait must therefore answer false and return,
// not sleep.
class Script
{
public:
    Script(CoreLinks &core, QString folder, QString suffix, QStringList wanted)
        : core(core), folder(std::move(folder)), suffix(std::move(suffix)), wanted(std::move(wanted))
    {
        // The timer belongs to the application, which goes before this object.
        timer = new QTimer(QCoreApplication::instance());
        // The connection has no receiver object, so it lasts as long as the timer and the lambda
        // uses this object on every tick. The script must stay alive while the application runs;
        // main keeps it in a variable outside Program::run.
        QObject::connect(timer, &QTimer::timeout, [this] { tick(); });
    }

    void add(const QString &name, std::function<bool()> run, int seconds = 20)
    {
        steps.push_back({name, std::move(run), seconds});
    }
    // A picture is wanted when no names were given or when its name starts with one of them:
    // "preview" covers preview-plain and preview-html. Only the saving is skipped for the others;
    // their steps still run, because later steps need the windows and selections they leave
    // behind.
    bool wants(const QString &picture) const
    {
        return wanted.isEmpty()
               || std::any_of(wanted.begin(), wanted.end(), [&](const QString &w) { return picture.startsWith(w); });
    }
    // Saves the window as it is drawn now.
    void save(QWidget *window, const QString &picture)
    {
        // A missing window is passed over quietly, so callers can hand in the result of a search
        // directly.
        if (!window || !wants(picture))
            return;
        const QString path = QStringLiteral("%1/%2-%3.png").arg(folder, picture, suffix);
        // grab() draws the widget itself into a picture, so windows lying over it do not show and
        // the frame of the window manager is not included.
        if (window->grab().save(path))
            std::printf("%s\n", qPrintable(path));
        else
            std::fprintf(stderr, "velmorant-screenshots: %s not written\n", qPrintable(path));
    }
    // The whole screen, or a part of it (a negative corner counts from the right and bottom edges).
    void saveScreen(const QString &picture, QRect part = {})
    {
        if (!wants(picture))
            return;
        QScreen *screen = QGuiApplication::primaryScreen();
        // The default rectangle is empty and thus not valid, which selects the whole screen.
        // Validity depends on width and height only, so a negative corner passes.
        if (part.isValid()) {
            const QSize size = screen->size();
            // On a screen of 1920 by 1080, the corner (-460, -150) becomes (1460, 930), and a part
            // of 460 by 150 then ends exactly in the lower right corner. moveTo keeps the size.
            part.moveTo(part.x() < 0 ? size.width() + part.x() : part.x(),
                        part.y() < 0 ? size.height() + part.y() : part.y());
        } else {
            part = QRect(QPoint(0, 0), screen->size());
        }
        const QString path = QStringLiteral("%1/%2-%3.png").arg(folder, picture, suffix);
        // Window 0 means the screen as a whole, so this takes what is really displayed, including
        // the tray and anything that covers a window, unlike grab() in save.
        if (screen->grabWindow(0, part.x(), part.y(), part.width(), part.height()).save(path))
            std::printf("%s\n", qPrintable(path));
    }
    // One tick is 150 milliseconds. The waits given to after() are counted in these ticks, so
    // changing the interval changes them all.
    void start() { timer->start(150); }
    // Counts the steps that ran out of time; main turns any of them into exit code 1.
    int failures = 0;

private:
    // Makes at most one call of one step. When a step is done, the next one starts on the
    // following tick, so the event loop always gets a turn in between.
    void tick()
    {
        if (steps.empty()) {
            // Stopped before quitting, so that no further tick finds the empty queue and asks to
            // quit again.
            timer->stop();
            core.quit(true);
            return;
        }
        // The clock starts with the first call of a step, not when the step was added, so time
        // spent on earlier steps does not count. Invalidating it below makes the next step start
        // from zero.
        if (!clock.isValid())
            clock.start();
        Step &step = steps.front();
        if (step.run()) {
            steps.pop_front();
            clock.invalidate();
        } else if (clock.elapsed() > step.seconds * 1000) {
            // The name must be printed before pop_front, which destroys the step that this
            // reference points to.
            std::fprintf(stderr, "velmorant-screenshots: step \"%s\" gave up\n", qPrintable(step.name));
            // Giving up does not end the script: the remaining steps are still tried and may yet
            // save their pictures.
            ++failures;
            steps.pop_front();
            clock.invalidate();
        }
    }

    CoreLinks &core;
    QString folder;
    QString suffix;
    QStringList wanted;
    std::deque<Step> steps;
    QTimer *timer = nullptr;
    QElapsedTimer clock;
};

// Finds a visible top-level window of the given type, or null. A form that exists but is hidden
// does not count, so steps can use this to wait until a window has opened.
template <typename Form>
Form *shown()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *form = dynamic_cast<Form *>(widget); form && form->isVisible())
            return form;
    return nullptr;
}

// The same search by Qt class name, for forms whose headers are not included here, such as
// TFormNotify and TFormAbout. Classes derived from the named one match too.
QWidget *shownClass(const char *className)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->inherits(className))
            return widget;
    return nullptr;
}

// Answers null when the list is too short or the entry is not a BaseServer.
BaseServer *account(int index)
{
    Servers *servers = GlobalSettings::instance->getServers();
    return index < servers->count() ? dynamic_cast<BaseServer *>(servers->get(index)) : nullptr;
}

// Selects the first mail of the preview list whose row shows the text.
bool selectMail(TFormPreview *preview, const QString &text)
{
    auto *list = preview->findChild<OwnerDataListView *>(QStringLiteral("MailListView"));
    QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->index(row, column).data().toString().contains(text)) {
                // The text may stand in any column, but the first cell of the row is made current.
                // When no row matches, the answer is false, and a step that returns it tries again
                // on the next tick.
                list->setCurrentIndex(model->index(row, 0));
                return true;
            }
    return false;
}

// The wizard once it shows that card.
TFormNew *wizardOn(int card)
{
    // Null also while the wizard is still on another card, which lets the steps wait for a card by
    // answering false. They use card 1 for the server, 2 for the user and 3 for the automatic
    // query.
    TFormNew *wizard = shown<TFormNew>();
    return wizard && wizard->activeStep() == card ? wizard : nullptr;
}

void closeWindow(QWidget *window)
{
    if (window)
        window->close();
}

// Waits a little before a picture so that the window has laid itself out and drawn.
std::function<bool()> after(int ticks, std::function<bool()> then)
{
    // Held by a shared pointer because std::function may copy the lambda, and all copies must go
    // on with the same count. after(4, then) answers false four times and calls then on the fifth
    // tick, about 0.75 seconds into the step; from there on, then is called on every tick until it
    // answers true.
    auto count = std::make_shared<int>(0);
    return [count, ticks, then = std::move(then)] { return ++*count > ticks && then(); };
}

// Pictures every page of a window, one tick to show a page and one to save
// it, then closes the window; `pages` gives one call per page that shows it.
template <typename Form>
std::function<bool()> eachPage(Script &script, const QString &pattern,
                               std::function<QList<std::function<void()>>(Form *)> pages)
{
    auto tick = std::make_shared<int>(0);
    return [&script, pattern, pages = std::move(pages), tick] {
        Form *window = shown<Form>();
        // With no such window there is nothing to picture, so the step ends at once and does not
        // use up its time.
        if (!window)
            return true;
        // The list is built anew on every tick, so pages must give the same pages in the same
        // order each time. In return, its calls hold pointers into the window for this one tick
        // only.
        const QList<std::function<void()>> shows = pages(window);
        // Two ticks belong to each page. With two pages, tick 0 shows the first and tick 1 saves
        // it as 01, ticks 2 and 3 do the same for 02, and tick 4 gives index 2, which closes the
        // window.
        const int index = *tick / 2;
        if (index >= shows.size()) {
            closeWindow(window);
            return true;
        }
        // Showing and saving are kept on separate ticks so that the event loop can draw the new
        // page before it is saved.
        if (*tick % 2 == 0)
            shows[index]();
        else
            script.save(window, pattern.arg(index + 1, 2, 10, QLatin1Char('0')));
        ++*tick;
        return false;
    };
}

// Only queues the steps; nothing opens until the script is started. Most windows take one step to
// open and another to picture and close, and the order matters because steps build on the window
// or selection left by the one before. The lambdas refer to the script that owns them, so it must
// not be moved or replaced.
void captureSteps(Script &script, const Program::Windows &windows)
{
    script.add(QStringLiteral("check"), [windows] {
        windows.core.queryAll();
        return true;
    });
    script.add(
        QStringLiteral("mail arrived"),
        [] {
            BaseServer *alice = account(0);
            BaseServer *bob = account(1);
            // Both counts and both idle states are needed: a count may be reached while a check is
            // still going on. Alice needs two mails because the preview later picks "Meeting" and
            // "Newsletter" from her account.
            return alice && bob && alice->getMailCount() >= 2 && bob->getMailCount() >= 1 && !alice->isBusy()
                   && !bob->isBusy();
        },
        60);
    script.add(QStringLiteral("main window"), [windows] {
        windows.mainWindow.showMainWindow();
        return true;
    });
    script.add(QStringLiteral("main window picture"), after(4, [&script, windows] {
                   script.save(windows.mainWindow.mainWindowForm(), QStringLiteral("main-window"));
                   script.saveScreen(QStringLiteral("screen"));
                   // The tray icon in the lower right corner, with the new-mail message above it.
                   script.saveScreen(QStringLiteral("tray"), QRect(QPoint(-460, -150), QSize(460, 150)));
                   return true;
               }));

    // Showing and looking happen in the same call; if the window is not visible yet, the next tick
    // asks for both accounts again.
    script.add(QStringLiteral("notification"), [windows] {
        windows.notify.showNotify(account(0));
        windows.notify.showNotify(account(1));
        return shownClass("TFormNotify") != nullptr;
    });
    script.add(QStringLiteral("notification picture"), after(4, [&script] {
                   QWidget *notify = shownClass("TFormNotify");
                   script.save(notify, QStringLiteral("notification"));
                   closeWindow(notify);
                   return true;
               }));

    script.add(QStringLiteral("preview"), [windows] {
        windows.preview.showPreviewForServer(account(0));
        return shown<TFormPreview>() != nullptr;
    });
    script.add(QStringLiteral("preview plain"), after(4, [] {
                   TFormPreview *preview = shown<TFormPreview>();
                   preview->resize(900, 680); // room for the message, as a reader would make it
                   // Stays false until the list holds the mail, so this also waits for the preview
                   // to fill.
                   return selectMail(preview, QStringLiteral("Meeting"));
               }));
    script.add(QStringLiteral("preview plain picture"), after(12, [&script] {
                   script.save(shown<TFormPreview>(), QStringLiteral("preview-plain"));
                   // Selects the mail for the next picture already, so that the wait of the next
                   // step gives the preview time to show it. If the mail is not found, the step
                   // runs again and writes the same picture once more.
                   return selectMail(shown<TFormPreview>(), QStringLiteral("Newsletter"));
               }));
    script.add(QStringLiteral("preview html picture"), after(12, [&script] {
                   TFormPreview *preview = shown<TFormPreview>();
                   script.save(preview, QStringLiteral("preview-html"));
                   closeWindow(preview);
                   return true;
               }));

    script.add(QStringLiteral("settings"), [windows] {
        windows.dialogs.showConfiguration();
        return shown<TFormConfiguration>() != nullptr;
    });
    script.add(QStringLiteral("settings pages"),
               after(4, eachPage<TFormConfiguration>(
                            script, QStringLiteral("settings-%1"),
                            [](TFormConfiguration *settings) {
                                // The pages; a group's heading shows none of its own.
                                QList<std::function<void()>> pages;
                                auto *tree = settings->findChild<QTreeWidget *>(QStringLiteral("TreeView"));
                                // The Selectable filter is what leaves out the headings. The item
                                // is copied into the lambda because the iterator has moved on by
                                // the time the page is shown.
                                for (QTreeWidgetItemIterator it(tree, QTreeWidgetItemIterator::Selectable); *it; ++it)
                                    pages << [tree, item = *it] { tree->setCurrentItem(item); };
                                return pages;
                            })),
               120);

    script.add(QStringLiteral("account editor"), [windows] {
        windows.dialogs.editServer(account(0));
        return shown<TFormEdit>() != nullptr;
    });
    script.add(QStringLiteral("account editor tabs"),
               after(4, eachPage<TFormEdit>(script, QStringLiteral("account-editor-%1"),
                                            [](TFormEdit *editor) {
                                                // The account's protocol shows only its own options.
                                                QList<std::function<void()>> pages;
                                                QTabWidget *tabs =
                                                    editor->findChild<QTabWidget *>(QStringLiteral("PageControl"));
                                                for (int i = 0; i < tabs->count(); ++i)
                                                    if (tabs->isTabVisible(i))
                                                        pages << [tabs, i] { tabs->setCurrentIndex(i); };
                                                return pages;
                                            })),
               60);

    // The wizard as a user goes through it: an address without a domain leads
    // to the manual server settings (no look-up on the Internet), then a real
    // test login on the local server.
    script.add(QStringLiteral("wizard"), [windows] {
        windows.dialogs.showAddNewServer(windows.mainWindow.mainWindowForm());
        return shown<TFormNew>() != nullptr;
    });
    script.add(QStringLiteral("wizard address"), after(4, [&script] {
                   TFormNew *wizard = shown<TFormNew>();
                   wizard->findChild<QLineEdit *>(QStringLiteral("EMailAddress"))->setText(QStringLiteral("dave"));
                   script.save(wizard, QStringLiteral("wizard-1"));
                   // Triggered only after this step has returned. The next step answers a modal
                   // question that this action brings up; triggered directly, the question could
                   // keep this step from returning, and the script would never get to answer it.
                   QTimer::singleShot(0, wizard->findChild<QAction *>(QStringLiteral("ActionNext")), &QAction::trigger);
                   return true;
               }));
    script.add(QStringLiteral("wizard manual setup"), after(2, [] {
                   // The question whether to set the server up by hand: yes.
                   QWidget *question = QApplication::activeModalWidget();
                   if (!question)
                       return false;
                   // The button is recognised by its object name or by its English or German text,
                   // since the pictures are taken in different languages. The shortcut mark is
                   // removed first, so "&Yes" compares as "Yes".
                   for (QPushButton *button : question->findChildren<QPushButton *>())
                       if (button->objectName().contains(QStringLiteral("Yes"), Qt::CaseInsensitive)
                           || button->text().remove(u'&') == QStringLiteral("Yes")
                           || button->text().remove(u'&') == QStringLiteral("Ja")) {
                           button->click();
                           return true;
                       }
                   return false;
               }));
    script.add(QStringLiteral("wizard server"), after(4, [&script] {
                   TFormNew *wizard = wizardOn(1);
                   if (!wizard)
                       return false;
                   // The bytes from qgetenv live only until the end of this statement, which is
                   // enough because address() copies them into strings.
                   const Address imaps = address(qgetenv("SCREENSHOT_IMAPS").constData());
                   wizard->findChild<QLineEdit *>(QStringLiteral("HostName"))->setText(imaps.host);
                   wizard->findChild<QComboBox *>(QStringLiteral("ComboBoxType"))->setCurrentIndex(1);
                   wizard->findChild<QCheckBox *>(QStringLiteral("CheckBoxSSL"))->setChecked(true);
                   // Set after the type and SSL, so that a port those two choices might fill in
                   // does not replace the one of the test server.
                   wizard->findChild<QSpinBox *>(QStringLiteral("NumberBoxPort"))->setValue(imaps.port);
                   // Saved before the action is triggered, since that leads away from this card.
                   script.save(wizard, QStringLiteral("wizard-2"));
                   wizard->findChild<QAction *>(QStringLiteral("ActionNext"))->trigger();
                   return true;
               }));
    script.add(
        QStringLiteral("wizard user"), after(4, [&script] {
            TFormNew *wizard = wizardOn(2);
            if (!wizard)
                return false;
            wizard->findChild<QLineEdit *>(QStringLiteral("UserName"))->setText(QStringLiteral("alice"));
            wizard->findChild<QLineEdit *>(QStringLiteral("Password"))->setText(qEnvironmentVariable("ALICE_PASS"));
            script.save(wizard, QStringLiteral("wizard-3"));
            wizard->findChild<QAction *>(QStringLiteral("ActionNext"))->trigger();
            return true;
        }));
    script.add(QStringLiteral("wizard automatic query"),
               after(4,
                     [&script] {
                         // Card 3 comes only after the test login, so this step gets 40 seconds
                         // instead of the usual 20.
                         TFormNew *wizard = wizardOn(3);
                         if (!wizard)
                             return false;
                         script.save(wizard, QStringLiteral("wizard-4"));
                         closeWindow(wizard);
                         return true;
                     }),
               40);

    script.add(QStringLiteral("about"), [windows] {
        windows.information.showAbout();
        return shownClass("TFormAbout") != nullptr;
    });
    script.add(QStringLiteral("about picture"), after(6, [&script] {
                   QWidget *about = shownClass("TFormAbout");
                   script.save(about, QStringLiteral("about"));
                   closeWindow(about);
                   return true;
               }));
}

// Exit code 2 keeps a wrong command line apart from the 1 for steps that gave up.
int usage()
{
    std::fprintf(stderr, "usage: velmorant-screenshots prepare DARK LANGUAGE IMAPS POP3S IMAP\n"
                         "       velmorant-screenshots capture OUT_FOLDER SUFFIX [window...]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before Program::run, so that a link operation asked for during the start does nothing
    // and is told Failed.
    StartupSwitches::setLinkOperation([](bool) { return StartupSwitches::LinkResult::Failed; });
    if (argc < 2)
        return usage();
    const QByteArray mode = argv[1];
    // Declared outside the handler because the handler fills it while Program::run is going on,
    // and the failures are read after that has returned.
    std::unique_ptr<Script> script;
    // Seven arguments are the program name, the mode and the five values. DARK counts as yes only
    // when it is exactly "1".
    if (mode == "prepare" && argc == 7) {
        const bool dark = QByteArray(argv[2]) == "1";
        const QString language = QString::fromLocal8Bit(argv[3]);
        const Address imaps = address(argv[4]), pop3s = address(argv[5]), imap = address(argv[6]);
        Program::setStartHandler([=](const Program::Windows &windows) {
            prepare(dark, language, imaps, pop3s, imap);
            // Quitting is left to the event loop, after this handler has returned. The lambda
            // refers to the core itself and not to the windows parameter, which may be gone by
            // then.
            QTimer::singleShot(0, [&core = windows.core] { core.quit(true); });
        });
    } else if (mode == "capture" && argc >= 4) {
        QStringList wanted;
        for (int i = 4; i < argc; ++i)
            wanted << QString::fromLocal8Bit(argv[i]);
        const QString folder = QString::fromLocal8Bit(argv[2]);
        const QString suffix = QString::fromLocal8Bit(argv[3]);
        Program::setStartHandler([&script, folder, suffix, wanted](const Program::Windows &windows) {
            // Saving a picture does not create missing folders, so the folder has to exist before
            // the first step.
            QDir().mkpath(folder);
            // Made here and not earlier because its timer needs the application object as parent.
            script = std::make_unique<Script>(windows.core, folder, suffix, wanted);
            captureSteps(*script, windows);
            script->start();
        });
    } else {
        return usage();
    }
    // The program gets its own name only, so that the words meant for this tool are not taken for
    // its start switches.
    char *programArguments[] = {argv[0], nullptr};
    const int result = Program::run(1, programArguments);
    // A step that gave up gives 1 whatever the program itself returned. After prepare there is no
    // script, and the program's result is passed on.
    return script && script->failures > 0 ? 1 : result;
}
