#pragma once

#include <QLineEdit>

// Shows and records one system-wide hot key as its stored word: the
// virtual-key code in the low 13 bits, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt;
// 0 means none. A key press with at least one modifier records it; Backspace
// or Delete alone clears it.
class HotKeyEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit HotKeyEdit(QWidget *parent = nullptr);

    quint16 hotKey() const { return word; }
    void setHotKey(quint16 value);

    // The word of a Qt key with modifiers; 0 for a key the word cannot hold.
    static quint16 wordFor(int qtKey, Qt::KeyboardModifiers modifiers);
    // The key sequence text of a word ("" for 0 or an unknown key).
    static QString textFor(quint16 word);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    quint16 word = 0;
};
