/*
 * Maps a row number to its account and derives the column texts and state icon from the account's
 * current state. Nothing is cached, so each call reflects the state at that moment. The instance
 * methods look up the account and hand it to the static ones, which accept null.
 */
#include "Forms/MainWindow/Listviewitems.h"

#include "Accounts/BaseServer.h"
#include "Accounts/Servers.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/TextFormat.h"
#include "Settings/GlobalSettings.h"

using Gettext::_;
using Gettext::_n;

namespace {

// An account not checked yet has no status text of its own: what is known is
// its cached mails, or that they are still loading.
QString cachedMailsText(const BasePropertyServer *server)
{
    const qint32 count = server->getMailCount();
    // Zero mails is reported as still loading only while the cached mails are being read;
    // afterwards it is a real count.
    const GlobalSettings *settings = GlobalSettings::instance;
    if (count == 0 && settings && settings->isLoadingCachedMails())
        return _("Loading cached mails...");
    return TextFormat::format(_n("%s mail", "%s mails", count), {qint64(count)});
}

} // namespace

QString Listviewitems::getText(int row, int column) const { return textOf(serverAt(row), column); }

int Listviewitems::getImageIndex(int row, int animationPhase) const { return imageOf(serverAt(row), animationPhase); }

// Yields null while the settings or the account collection do not exist, so callers must check the
// result.
BasePropertyServer *Listviewitems::serverAt(int row)
{
    GlobalSettings *global = GlobalSettings::instance;
    Servers *servers = global ? global->getServers() : nullptr;
    return servers ? servers->get(row) : nullptr;
}

bool Listviewitems::isBusy(const BasePropertyServer *server)
{
    const auto *checking = dynamic_cast<const SpamCheckServer *>(server);
    return checking && checking->isBusy();
}

QString Listviewitems::textOf(BasePropertyServer *server, int column)
{
    if (!server)
        return {};
    switch (ServerListColumn(column)) {
    case ServerListColumn::Label: return server->getDescription();
    case ServerListColumn::Status: {
        QString text = server->getStatusText();
        // While a check runs, its status text stands alone, without cached or new mail counts.
        if (isBusy(server))
            return text;
        // An idle account with no status text, no error, 5 mails and 2 new ones shows "5 mails (2
        // new)" in English. After an error an empty text is not filled in.
        if (text.isEmpty() && server->getErrorState() == 0)
            text = cachedMailsText(server);
        const qint32 count = server->getNewCount();
        if (count > 0)
            text += QLatin1Char(' ') + TextFormat::format(_n("(%s new)", "(%s new)", count), {qint64(count)});
        return text;
    }
    case ServerListColumn::Pause: {
        const auto *account = dynamic_cast<const BaseServer *>(server);
        return account ? account->getModeText() : QString();
    }
    }
    return {};
}

// The order of the tests is the priority: an error wins over a running check, that over waiting
// mails, and those over the plain mode icon. A missing account shows the error icon.
int Listviewitems::imageOf(BasePropertyServer *server, int animationPhase)
{
    if (!server || server->getErrorState() != 0)
        return IconError;
    if (isBusy(server))
        return IconBusy;
    const QueryMode mode = server->getMode();
    // Phase 14 gives picture 5 + 14 % 12 = 7. A deactivated account keeps its own icon even when
    // it holds mails.
    if ((mode == QueryMode::Manual || mode == QueryMode::Automatic) && server->getMailCount() > 0)
        return IconAnimation + animationPhase % AnimationFrames;
    switch (mode) {
    case QueryMode::Manual: return IconManual;
    case QueryMode::Automatic: return IconAutomatic;
    case QueryMode::Deactivated: return IconDeactivated;
    }
    return IconError;
}
