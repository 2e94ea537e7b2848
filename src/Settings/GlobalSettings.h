#pragma once

#include <QtGlobal>

// The global application object. This part holds the program-wide state that
// the checking engine uses from every thread.
class GlobalSettings
{
public:
    // The quit flag: set once when the program quits, never cleared.
    static void setTerminating();
    static bool isTerminating();

    static void countQueriedMail();
    static void countDeletedMail();
    static qint32 getQueriedMailCount();
    static qint32 getDeletedMailCount();

    // True for 127/8, 10/8, 172.16/12 and 192.168/16. The address is in network
    // byte order, as inet_addr() returns it.
    static bool isPrivateAddress(quint32 address);
};
