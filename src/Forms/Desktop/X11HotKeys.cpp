/*
 * Turns shortcut words into key grabs on the root window and matches the key presses that come
 * back against the same table. Registration resolves a shortcut to a keysym and modifier bits,
 * grabs the key codes that carry the keysym, and stores the entry only if no grab was refused; the
 * event filter then maps a press to an id for the handler. Ungrabbing recomputes the lock variants
 * from m_numLockMask, so that mask may change only while nothing is grabbed.
 */
#include "Forms/Desktop/X11HotKeys.h"

#include "Forms/Desktop/HotKeyWord.h"
#include "Forms/Desktop/X11Display.h"

#include <QCoreApplication>

#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr quint32 NumLockKeysym = 0xff7f;
// The modifiers a shortcut can name. Masking a press with it drops the lock bits: Ctrl with Caps
// Lock arrives as 0x06 and is compared as 0x04.
constexpr uint16_t ComboMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
constexpr uint8_t XkbNewKeyboardNotify = 0;
constexpr uint8_t XkbMapNotify = 1;

uint16_t modifiersOf(quint16 shortcut)
{
    uint16_t modifiers = 0;
    if (HotKeyWord::hasShift(shortcut))
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (HotKeyWord::hasCtrl(shortcut))
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (HotKeyWord::hasAlt(shortcut))
        modifiers |= XCB_MOD_MASK_1;
    return modifiers;
}

// Copies the library's terminated list and frees it. A keysym that sits on no key gives an empty
// vector.
std::vector<xcb_keycode_t> keycodesOf(xcb_key_symbols_t *symbols, quint32 keysym)
{
    std::vector<xcb_keycode_t> result;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    for (xcb_keycode_t *code = codes; code && *code != XCB_NO_SYMBOL; ++code)
        result.push_back(*code);
    std::free(codes);
    return result;
}

} // namespace

std::unique_ptr<X11HotKeys> X11HotKeys::forApplication()
{
    const auto display = X11Display::fromApplication();
    if (!display)
        return std::make_unique<X11HotKeys>(nullptr, 0);
    return std::make_unique<X11HotKeys>(display->connection, display->root);
}

X11HotKeys::X11HotKeys(xcb_connection_t *connection, xcb_window_t root) : m_connection(connection), m_root(root)
{
    if (!m_connection)
        return;
    // The symbol table must exist before findNumLockMask(), which looks up the Num Lock key codes
    // in it.
    m_symbols = xcb_key_symbols_alloc(m_connection);
    m_numLockMask = findNumLockMask();
    static const char xkbName[] = "XKEYBOARD";
    xcb_query_extension_reply_t *xkb = xcb_query_extension_reply(
        m_connection, xcb_query_extension(m_connection, sizeof xkbName - 1, xkbName), nullptr);
    // The server assigns extension event codes at run time, so the base is kept for
    // isMappingChange().
    if (xkb && xkb->present)
        m_xkbFirstEvent = xkb->first_event;
    std::free(xkb);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeys::~X11HotKeys()
{
    if (!m_connection)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    // The connection stays open after this object, so the server would keep the grabs; the flush
    // below sends the queued requests.
    for (auto &[id, entry] : m_entries)
        ungrab(entry);
    xcb_flush(m_connection);
    xcb_key_symbols_free(m_symbols);
}

// The old grab of this id is given up before anything is checked, so a failed registration leaves
// the id without a hot key. Shortcut 0 is a plain removal and succeeds even without a connection.
bool X11HotKeys::registerHotKey(int id, quint16 shortcut)
{
    unregisterHotKey(id);
    if (shortcut == 0)
        return true;
    if (!m_connection)
        return false;
    Entry entry;
    entry.shortcut = shortcut;
    entry.keysym = HotKeyWord::keysymForVirtualKey(HotKeyWord::virtualKey(shortcut));
    entry.modifiers = modifiersOf(shortcut);
    if (entry.keysym == 0)
        return false;
    // Compares what would be grabbed, not the shortcut words: two words that resolve to the same
    // keysym and modifiers collide.
    for (const auto &[otherId, other] : m_entries) {
        if (other.keysym == entry.keysym && other.modifiers == entry.modifiers)
            return false;
    }
    if (!grab(entry))
        return false;
    m_entries.emplace(id, std::move(entry));
    return true;
}

void X11HotKeys::unregisterHotKey(int id)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return;
    ungrab(found->second);
    releaseNow();
    m_entries.erase(found);
}

std::vector<uint16_t> X11HotKeys::lockVariants() const
{
    // With Num Lock on Mod2 these are 0x00, 0x02, 0x10 and 0x12.
    return {0, XCB_MOD_MASK_LOCK, m_numLockMask, uint16_t(XCB_MOD_MASK_LOCK | m_numLockMask)};
}

bool X11HotKeys::grab(Entry &entry)
{
    const std::vector<xcb_keycode_t> keycodes = keycodesOf(m_symbols, entry.keysym);
    if (keycodes.empty())
        return false;
    // Send every grab first, then collect the answers: one round trip in all.
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t keycode : keycodes) {
        for (uint16_t variant : lockVariants()) {
            // Owner events are off, so a press is reported against the root window even when one
            // of our own windows has the focus; the event filter relies on that.
            cookies.push_back(xcb_grab_key_checked(m_connection, 0, m_root, entry.modifiers | variant, keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    bool refused = false;
    // Goes through all cookies even after a refusal, so that each error is collected and freed.
    for (const xcb_void_cookie_t &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    // Set before the refusal is handled, because ungrab() walks this list to undo the variants
    // that did succeed.
    entry.keycodes = keycodes;
    if (refused) {
        // Ungrabbing releases only our own grabs, so the other program keeps its key.
        ungrab(entry);
        releaseNow();
        return false;
    }
    return true;
}

void X11HotKeys::releaseNow()
{
    // A round trip: the server has handled the ungrabs before we return, so a
    // key given up is free for the next program at once, not some time later.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void X11HotKeys::ungrab(Entry &entry)
{
    for (xcb_keycode_t keycode : entry.keycodes) {
        for (uint16_t variant : lockVariants())
            xcb_ungrab_key(m_connection, keycode, m_root, entry.modifiers | variant);
    }
    entry.keycodes.clear();
}

uint16_t X11HotKeys::findNumLockMask()
{
    uint16_t mask = XCB_MOD_MASK_2; // the usual place
    const std::vector<xcb_keycode_t> numLockCodes = keycodesOf(m_symbols, NumLockKeysym);
    xcb_get_modifier_mapping_reply_t *reply =
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    if (!reply)
        return mask;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            // The reply is eight rows of perModifier codes, Shift first, with 0 in unused slots.
            // With four codes per row, index 17 is the second code of row 4 (Mod2), and a match
            // there gives 1 << 4 = 0x10.
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code != 0 && std::find(numLockCodes.begin(), numLockCodes.end(), code) != numLockCodes.end())
                mask = uint16_t(1u << modifier);
        }
    }
    std::free(reply);
    return mask;
}

void X11HotKeys::remapKeys()
{
    if (!m_connection)
        return;
    // Releases while the key codes and the Num Lock mask are still the ones the grabs were made
    // with; after the reload the old variants could no longer be computed.
    for (auto &[id, entry] : m_entries)
        ungrab(entry);
    xcb_key_symbols_free(m_symbols);
    m_symbols = xcb_key_symbols_alloc(m_connection);
    m_numLockMask = findNumLockMask();
    // A key that has no key code any more stays in the table, ungrabbed, and
    // comes back with the next mapping that has it.
    for (auto &[id, entry] : m_entries)
        grab(entry);
    xcb_flush(m_connection);
}

bool X11HotKeys::isMappingChange(const xcb_generic_event_t *event) const
{
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto *mapping = reinterpret_cast<const xcb_mapping_notify_event_t *>(event);
        return mapping->request == XCB_MAPPING_KEYBOARD || mapping->request == XCB_MAPPING_MODIFIER;
    }
    // XKB events share one event code; the second byte tells which one.
    if (m_xkbFirstEvent != 0 && type == m_xkbFirstEvent) {
        const uint8_t xkbType = reinterpret_cast<const uint8_t *>(event)[1];
        return xkbType == XkbNewKeyboardNotify || xkbType == XkbMapNotify;
    }
    return false;
}

bool X11HotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if (isMappingChange(event)) {
        remapKeys();
        return false; // Qt needs to see it too
    }
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
    if (press->event != m_root)
        return false;
    const uint16_t modifiers = press->state & ComboMask;
    for (const auto &[id, entry] : m_entries) {
        // Matches the key codes grabbed now, so an entry left ungrabbed by a remap has an empty
        // list and cannot fire.
        if (entry.modifiers == modifiers
            && std::find(entry.keycodes.begin(), entry.keycodes.end(), press->detail) != entry.keycodes.end()) {
            // The handler may change the table: leave the loop before calling it.
            const int firedId = id;
            if (m_handler)
                m_handler(firedId);
            // Consumes the press, with or without a handler, so Qt does not process it as well.
            return true;
        }
    }
    return false;
}
