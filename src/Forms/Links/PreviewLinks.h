#pragma once

class BasePropertyServer;
class BaseServer;
class Mail;
class QWidget;

// What the other windows ask of the preview window, its mail list and its
// delete dialog; the preview window's controller answers. Main thread only.
class PreviewLinks
{
public:
    virtual void togglePreview(QWidget *owner) = 0;
    virtual void showPreviewDefault() = 0;
    virtual void showPreviewForServer(BaseServer *account) = 0;
    virtual void showPreviewNewMailServer() = 0;
    virtual void setPreviewNewMailServer(BaseServer *account) = 0;
    virtual void hidePreview() = 0;
    virtual bool isPreviewVisible() = 0;
    virtual void refreshPreviewAfterQuery() = 0;
    // The account's cached mails are in its list (the start-up load): an open
    // preview adds their rows and its account entry, and keeps its selection,
    // the shown mail and its scroll position.
    virtual void addMailsToPreview(BasePropertyServer *account) = 0;
    virtual void refreshPreviewServerList() = 0;
    virtual void applyPreviewSettings() = 0;
    // The mail left its account (the core owns it now): it leaves the mail list.
    virtual void removeMailFromPreview(Mail *mail) = 0;
    // A changed mail (fetched whole, flags synchronised) is shown again.
    virtual void refreshMailInPreview(Mail *mail) = 0;
    // An account is being deleted: no preview view, nor the delete dialog, may keep it.
    virtual void forgetServerInPreview(BaseServer *account) = 0;

protected:
    ~PreviewLinks() = default;
};
