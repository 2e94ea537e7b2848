#pragma once

#include "Forms/Base/TBaseForm.h"

#include <QStyle>

class QLabel;
class QPushButton;

// The program's message box: a picture on the left, the text (always plain
// text) on the right, up to three buttons below, sized to its text. Its result
// is the system dialog code of the button pressed.
class TFormMessageDialog : public TBaseForm
{
    Q_OBJECT

public:
    static constexpr int IconColumnWidth = 54;
    static constexpr int ImageSize = 48;
    static constexpr int Margin = 8;
    static constexpr int ButtonWidth = 75;
    static constexpr int ButtonHeight = 25;
    static constexpr int MaxTextWidth = 550;

    TFormMessageDialog(QWidget *owner, int imageIndex, unsigned flags, const QString &text);

    unsigned getFlags() const { return flags; }
    QString getText() const { return text; }
    // Button 1 is the rightmost.
    QPushButton *button(int number) const;
    int visibleButtonCount() const;
    // The code a press of Escape gives; 0 when Escape does nothing.
    int cancelResult() const { return cancelCode; }
    // The style's own picture in place of the program's.
    void showStandardIcon(QStyle::StandardPixmap picture);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setUpButtons();
    void setSize();

    const unsigned flags;
    const QString text;
    QLabel *image = nullptr;
    QLabel *label = nullptr;
    QPushButton *buttons[3] = {};
    QPushButton *defaultButton = nullptr;
    int cancelCode = 0;
};
