#pragma once

// What the status hook of a BlockSocket reports. The numbers are fixed: the
// account layer stores and logs them.
enum class SocketReason : int {
    ResolvingBegin = 0, // value: "host:port" about to be looked up
    ResolvingEnd = 1,   // value: the first address found, "address:port"
    SocketCreate = 2,   // value: "IPv4" or "IPv6"
    SocketClose = 3,    // value: empty; raised by every close(), open or not
    Bind = 4,           // 4 and 6 to 12 are never raised by our socket
    Connect = 5,        // value: "address:port" of the peer (the target, through a proxy)
    CanRead = 6,
    CanWrite = 7,
    Listen = 8,
    Accept = 9,
    ReadCount = 10,
    WriteCount = 11,
    Wait = 12,
    Error = 13, // value: the error's message, "Socket error <code>: <description>"
};
