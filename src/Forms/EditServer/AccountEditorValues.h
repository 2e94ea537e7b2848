#pragma once

#include <QString>
#include <QStringList>

enum class QueryMode : qint32;

// What the account editor shows and gives back, tab by tab: one account's
// properties as plain values, in the account's own terms.
struct AccountEditorValues
{
    enum class Protocol { Other, Pop3, Imap };

    struct Common
    {
        QString description;
        QString host;
        QString userName;
        QString password;
    };
    struct Query
    {
        QueryMode mode{};
        int interval = 0;        // minutes
        int resumeInterval = -1; // minutes after an error; -1: automatic query is deactivated then
    };
    struct Program
    {
        QString name; // empty: the program of the basic configuration
        QString parameter;
    };
    struct ProtocolOptions
    {
        int port = 0;
        bool implicitTls = false;
        bool startTls = false;
        bool tls12 = false;
        bool tls13 = false;
        bool acceptAnyCertificate = false;
        QString tlsInfo; // shown only
    };
    struct Imap
    {
        QStringList folders; // the choice, shown only
        QString folder;
        bool hideSeen = false;
        int hideAgeDays = 0; // 0: none hidden for their age
        bool syncReadStatus = false;
    };
    struct Pop3
    {
        bool apop = false;
    };

    Protocol protocol = Protocol::Other;
    Common common;
    Query query;
    Program program;
    QString soundName;        // empty: the sound of the basic configuration
    quint32 color = 0xFFFFFF; // 0x00BBGGRR
    ProtocolOptions options;
    Imap imap; // for an IMAP account only
    Pop3 pop3; // for a POP3 account only
};
