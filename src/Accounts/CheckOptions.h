#pragma once

#include "Platform/ProxyTargets.h"

#include <QStringList>
#include <QtGlobal>

#include <optional>

// The block-list entries, row by row: zone, expected answer ("a.b.c.d" with an
// optional "/prefix") and which relays are looked up ("0" all, "1" the last
// one, "2" all but the first).
struct BlockLists
{
    QStringList zones;
    QStringList results;
    QStringList options;
};

// What a check reads of the user's settings, handed to the account when the
// check is asked for (BaseServer::startQuery): a setting changed meanwhile
// applies from the next check on. The defaults are those of a program without
// settings.
struct CheckOptions
{
    qint32 messageLines = 0; // POP3: body lines fetched with a new mail's header
    qint32 messageKB = 0;    // IMAP: kilobytes of a new mail's text fetched
    bool spamCheck = false;  // new mails go to the block-list check
    BlockLists blockLists;
    // The mail connection's proxies as the settings chose them; unset leaves
    // the socket as it is.
    std::optional<ProxyServer> tunnelProxy;
    std::optional<ProxyServer> socksProxy;
};
