#pragma once

#include <functional>

class BasePropertyServer;
class Mail;
class OwnerDataListView;
class QComboBox;
class QTextEdit;
class QWidget;

// What the mail list, the account selector and the delete dialog need of the
// preview window. The preview window fills these in when it creates the
// controllers; an empty entry answers null or false and does nothing, so each
// controller works, and is tested, without the window.
struct PreviewParts
{
    // The preview form and its widgets, null while the window does not exist.
    std::function<QWidget *()> form;
    std::function<OwnerDataListView *()> mailList;
    std::function<QComboBox *()> serverBox;
    // The view showing the current mail's text.
    std::function<QTextEdit *()> richEdit;

    // The account the window was last set to, and setting it.
    std::function<BasePropertyServer *()> currentServer;
    std::function<void(BasePropertyServer *account)> selectServer;
    // Whether the mail is the one the preview shows.
    std::function<bool(const Mail *mail)> isCurrentMail;
    // The preview forgets that it has loaded the mail.
    std::function<void(const Mail *mail)> resetMail;
    // The preview shows nothing.
    std::function<void()> clear;
    std::function<void()> updateToolbar;
};
