#pragma once

#include <QString>

// What the new-account wizard's steps hold, step by step, as plain values.
struct NewServerValues
{
    enum class Protocol { Pop3 = 0, Imap = 1 };

    // Step 2: the incoming server.
    struct Server
    {
        QString host;
        Protocol protocol = Protocol::Pop3;
        int port = 0;
        bool implicitTls = false;
        bool startTls = false;
        bool acceptAnyCertificate = false;
    };
    // Step 3: the login, and the looked-up entry it was filled from.
    struct Login
    {
        QString userName;
        QString password;
        QString lookupEntry; // its text in the list ("IMAPS (SSL)" ...); empty when none
    };
    // Step 4: the query options.
    struct Query
    {
        bool automatic = false;
        int interval = 0; // minutes
    };

    QString address; // step 1: the e-mail address, the account's label too
    Server server;
    Login login;
    Query query;
};
