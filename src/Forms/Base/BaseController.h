#pragma once

#include "Forms/Base/TBaseForm.h"

#include <QMetaObject>
#include <QPointer>

#include <vector>

class QAction;
class QWidget;
class SettingsWindow;

// The long-lived driver of one window. The controller lives for the whole run;
// its form exists only while the window is shown (a hide releases it and the
// next show creates, places and translates a fresh one). All controllers are
// registered, so the program can hide or retranslate every window and find the
// one a message box belongs to. Main thread only.
class BaseController
{
public:
    static constexpr int RegistryCapacity = 20;

    BaseController();
    virtual ~BaseController();
    BaseController(const BaseController &) = delete;
    BaseController &operator=(const BaseController &) = delete;

    // Refused (silently) while any modal dialog is open or during the form's own
    // show or hide.
    // The owner places the window (and may own it); it is used when the form
    // is created.
    void show(QWidget *owner = nullptr);
    // With a dialog open over this window, brings that dialog forward instead.
    void hide();
    void toggle(QWidget *owner = nullptr);
    bool isVisible() const;

    TBaseForm *getForm() const { return form; }
    // The owner given to the last show that was not refused.
    QWidget *getOwner() const { return owner; }

    void setCenterOnOwner(bool value) { centerOnOwner = value; }
    void setModal(bool value) { modal = value; }
    bool isModal() const { return modal; }
    void setTakeFocus(bool value) { takeFocus = value; }
    void setWindowSettings(SettingsWindow *value) { windowSettings = value; }
    // Records a dialog shown over this controller's window until it is destroyed.
    void setChildDialog(QWidget *dialog);
    QWidget *getChildDialog() const { return childDialog; }

    static void setActionCaption(QAction *action, const QString &text);
    static void setActionChecked(QAction *action, bool checked);
    static void setActionEnabled(QAction *action, bool enabled);

    // Every registered controller, last registered first.
    static void hideAll();
    // The controller whose window is active, else the earliest registered with a
    // visible window, else null.
    static BaseController *findActive();
    // Raises the visible modal-style prompt, if any; true when there was one.
    static bool bringModalToFront();
    // Translates every open window again, then lets each controller redo the
    // texts it composes itself.
    static void retranslateAll();
    // Registered controllers in registry order.
    static std::vector<BaseController *> registered();

protected:
    // After a language change, with the form's own texts translated again.
    virtual void languageChanged() {}
    // Creates the form when there is none (stores it with setForm); may set
    // window settings, centring and focus on every call.
    virtual void createForm() = 0;
    void setForm(TBaseForm *value);

private:
    void hookForm();
    void onFormDestroy();
    void onFormHide();
    void onFormActivate();
    void disconnectForm();

    QPointer<TBaseForm> form;
    QPointer<QWidget> owner;
    QPointer<QWidget> childDialog;
    bool formHooked = false;
    bool centerOnOwner = true;
    bool modal = false;
    bool takeFocus = true;
    bool busy = false;
    SettingsWindow *windowSettings = nullptr;
    std::vector<QMetaObject::Connection> formConnections;
    QMetaObject::Connection childConnection;

    static BaseController *registry[RegistryCapacity];
    static int registryCount;
};
