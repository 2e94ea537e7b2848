#pragma once

#include "Forms/Base/BaseController.h"
#include "Forms/Links/Linked.h"

#include <QString>

class BaseServer;
class CoreLinks;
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
    };

    // Fills the desktop seams.
    void installLinks();
    void link(const Links &given) { links.set(given); }

    void editServer(QWidget *owner, BaseServer *account);
    void storeServer();
    void hideIfEditing(BaseServer *account);
    void showEMailProgramPage(QWidget *owner, BaseServer *account);
    void okExecute();

    TFormEdit *editForm() const;

protected:
    void createForm() override;

private:
    Linked<Links> links;
    void searchEMailProgram();
    void searchSoundFile();
    void testSound();
    void readStatusWarning();
};

// True when the password may be used: only ASCII, or the user accepted the
// warning about other characters.
bool checkPasswordCharacters(const QString &password);
