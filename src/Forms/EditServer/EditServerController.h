#pragma once

#include "Forms/Base/BaseController.h"
#include "Forms/EditServer/AccountEditorValues.h"
#include "Forms/Links/Linked.h"

#include <QPointer>

#include <QString>

class BaseServer;
class CoreLinks;
class DesktopDialogs;
class MainWindowLinks;
class PreviewLinks;
class TFormEdit;

// The account editor: shows one account's properties and writes them back into
// the account only when OK passes its checks.
class EditServerController : public BaseController
{
public:
    // The windows this one calls.
    struct Links
    {
        CoreLinks &core;
        MainWindowLinks &mainWindow;
        PreviewLinks &preview;
        DesktopDialogs &desktop;
    };

    void link(const Links &given) { links.set(given); }

    void editServer(QWidget *owner, BaseServer *account);
    void storeServer();
    void hideIfEditing(BaseServer *account);
    void showEMailProgramPage(QWidget *owner, BaseServer *account);
    void okExecute();

    TFormEdit *editForm() const;
    // The account the shown editor edits; null when none is.
    BaseServer *account() const;
    // The account's properties as the editor shows them.
    static AccountEditorValues valuesOf(const BaseServer &account);

protected:
    void createForm() override;

private:
    Linked<Links> links;
    void searchEMailProgram();
    void searchSoundFile();
    void testSound();
    void readStatusWarning();

    struct Editing
    {
        QPointer<TFormEdit> form;
        BaseServer *account = nullptr;
    };
    Editing editing;
};

// True when the password may be used: only ASCII, or the user accepted the
// warning about other characters.
bool checkPasswordCharacters(const QString &password);
