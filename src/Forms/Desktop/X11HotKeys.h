#pragma once

#include "Forms/Desktop/HotKeyService.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <vector>

typedef struct _XCBKeySymbols xcb_key_symbols_t;

// Hot keys as passive key grabs on the X root window. Each key is grabbed in
// four variants (without lock modifiers, with Caps Lock, with Num Lock, with
// both) so that it fires whatever the lock state. X lets one client grab the
// same combination twice, so our own table refuses a second registration.
// After a keyboard-mapping change every key is grabbed again under its new
// key codes.
class X11HotKeys final : public HotKeyService, public QAbstractNativeEventFilter
{
public:
    // The application's X connection, or none (every registration then fails).
    static std::unique_ptr<X11HotKeys> forApplication();

    X11HotKeys(xcb_connection_t *connection, xcb_window_t root);
    ~X11HotKeys() override;
    X11HotKeys(const X11HotKeys &) = delete;
    X11HotKeys &operator=(const X11HotKeys &) = delete;

    bool registerHotKey(int id, quint16 shortcut) override;
    void unregisterHotKey(int id) override;
    void setHandler(Handler handler) override { m_handler = std::move(handler); }
    bool isAvailable() const override { return m_connection != nullptr; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // Reloads the key mapping and grabs every key again (also run on a
    // mapping change seen by the event filter).
    void remapKeys();

private:
    struct Entry
    {
        quint16 shortcut = 0;
        quint32 keysym = 0;
        uint16_t modifiers = 0;
        std::vector<xcb_keycode_t> keycodes; // grabbed now; empty when not grabbed
    };

    bool grab(Entry &entry);
    void ungrab(Entry &entry);
    void releaseNow();
    std::vector<uint16_t> lockVariants() const;
    uint16_t findNumLockMask();
    bool isMappingChange(const xcb_generic_event_t *event) const;

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t *m_symbols = nullptr;
    uint16_t m_numLockMask = XCB_MOD_MASK_2;
    uint8_t m_xkbFirstEvent = 0; // 0: no XKB extension
    std::map<int, Entry> m_entries;
    Handler m_handler;
};
