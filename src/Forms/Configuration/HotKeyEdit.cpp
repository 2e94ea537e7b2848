/*
 * Translates between Qt keys and the stored hot key word, and lets a read-only line edit record
 * one from the keyboard. A key press goes through wordFor, which packs key code and modifier bits,
 * then through setHotKey, which keeps the word and shows what textFor makes of it. Both directions
 * share one key table, so a key added there can be recorded and displayed alike.
 */
#include "Forms/Configuration/HotKeyEdit.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace {

constexpr quint16 shiftFlag = 0x2000;
constexpr quint16 ctrlFlag = 0x4000;
constexpr quint16 altFlag = 0x8000;
constexpr quint16 keyMask = 0x1FFF;

struct KeyPair
{
    int qtKey;
    quint16 virtualKey;
};

// Keys besides letters, digits and function keys.
constexpr KeyPair otherKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},   {Qt::Key_Return, 0x0D}, {Qt::Key_Pause, 0x13},
    {Qt::Key_Escape, 0x1B},    {Qt::Key_Space, 0x20}, {Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},       {Qt::Key_Home, 0x24},  {Qt::Key_Left, 0x25},   {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},     {Qt::Key_Down, 0x28},  {Qt::Key_Print, 0x2C},  {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},    {Qt::Key_Plus, 0xBB},  {Qt::Key_Comma, 0xBC},  {Qt::Key_Minus, 0xBD},
    {Qt::Key_Period, 0xBE},
};

// Letters and digits have the same value in Qt and in the word, and F1 to F24 form one run: F5
// gives 0x70 + 4 = 0x74. Other keys must be in the table; 0 means the key cannot be stored.
quint16 virtualKeyFor(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<quint16>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<quint16>(0x70 + (qtKey - Qt::Key_F1));
    for (const KeyPair &pair : otherKeys)
        if (pair.qtKey == qtKey)
            return pair.virtualKey;
    return 0;
}

int qtKeyFor(quint16 virtualKey)
{
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return virtualKey;
    if (virtualKey >= 0x70 && virtualKey <= 0x87)
        return Qt::Key_F1 + (virtualKey - 0x70);
    for (const KeyPair &pair : otherKeys)
        if (pair.virtualKey == virtualKey)
            return pair.qtKey;
    return 0;
}

} // namespace

HotKeyEdit::HotKeyEdit(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void HotKeyEdit::setHotKey(quint16 value)
{
    // Kept even when textFor knows no such key: the field is then empty, yet hotKey returns the
    // value unchanged.
    word = value;
    setText(textFor(value));
}

quint16 HotKeyEdit::wordFor(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const quint16 virtualKey = virtualKeyFor(qtKey);
    if (virtualKey == 0)
        return 0;
    quint16 result = virtualKey;
    if (modifiers & Qt::ShiftModifier)
        result |= shiftFlag;
    if (modifiers & Qt::ControlModifier)
        result |= ctrlFlag;
    if (modifiers & Qt::AltModifier)
        result |= altFlag;
    return result;
}

QString HotKeyEdit::textFor(quint16 value)
{
    // For 0xC04D the mask leaves 0x4D, the letter M, and the two high bits add Ctrl and Alt.
    const int key = qtKeyFor(value & keyMask);
    if (value == 0 || key == 0)
        return {};
    int combination = key;
    if (value & shiftFlag)
        combination |= Qt::SHIFT;
    if (value & ctrlFlag)
        combination |= Qt::CTRL;
    if (value & altFlag)
        combination |= Qt::ALT;
    return QKeySequence(combination).toString(QKeySequence::NativeText);
}

void HotKeyEdit::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (modifiers == Qt::NoModifier && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
        setHotKey(0);
        return;
    }
    if (modifiers == Qt::NoModifier) {
        if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return)
            QLineEdit::keyPressEvent(event);
        return;
    }
    const quint16 value = wordFor(event->key(), modifiers);
    // Pressing Ctrl alone can arrive here as well and gives 0, which must not wipe the recorded
    // key.
    if (value != 0)
        setHotKey(value);
}
