#pragma once

#include <QtGlobal>

#include <functional>

// System-wide hot keys, identified by the caller's ids. The program uses the
// X11 implementation; tests of its users put a scripted one in its place.
class HotKeyService
{
public:
    using Handler = std::function<void(int id)>;

    virtual ~HotKeyService() = default;

    // Replaces whatever key the id had with the shortcut word (0: none, always
    // succeeds). False when the key cannot be grabbed: unknown key, no X
    // connection, held by another program, or already registered under
    // another id.
    virtual bool registerHotKey(int id, quint16 shortcut) = 0;
    virtual void unregisterHotKey(int id) = 0;
    // False when no key can be grabbed at all (no X connection).
    virtual bool isAvailable() const { return true; }
    // Runs on the main thread when a registered key is pressed.
    virtual void setHandler(Handler handler) = 0;
};
