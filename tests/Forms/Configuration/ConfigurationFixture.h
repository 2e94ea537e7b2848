/*
 * Drives a settings window through its widgets, with no store and no user. A test writes values
 * into the in-memory settings, opens the window, finds widgets by control name and changes them,
 * triggers an action such as OK, and reads the settings back. Two helpers turn a widget into a
 * QVariant and back, so one loop can handle boxes, numbers, texts, lists and radio groups alike.
 * The collaborators are fakes whose hooks a test may replace.
 */
#pragma once

#include "Forms/Configuration/ConfigurationWindowController.h"
#include "Forms/Configuration/TFormConfiguration.h"
#include "Forms/FormHooks.h"
#include "Platform/ShellLinks.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Settings/SettingsDetail.h"
#include "Settings/SettingsSpamList.h"
#include "Settings/UiHooks.h"

#include "../ScriptedPresenter.h"
#include "../TestController.h"
#include "support/FakeLinks.h"
#include "support/XdgFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <functional>

// A widget of a window by its control name; null without the window.
template <typename Widget>
Widget *childNamed(const QObject *window, const char *name)
{
    return window ? window->findChild<Widget *>(QString::fromLatin1(name)) : nullptr;
}

// The settings window's page tree node by index (parents before children).
inline QTreeWidgetItem *pageNode(const QObject *form, int index)
{
    auto *tree = childNamed<QTreeWidget>(form, "TreeView");
    if (!tree)
        return nullptr;
    // Counts down while walking the tree: index 2 passes two nodes and returns the third, be it a
    // group or a page. An index past the end or below zero gives null.
    for (QTreeWidgetItemIterator it(tree); *it; ++it, --index)
        if (index == 0)
            return *it;
    return nullptr;
}

// The control's value in the form the table holds it.
inline QVariant controlValue(QWidget *widget)
{
    if (auto *box = qobject_cast<QCheckBox *>(widget))
        return box->isChecked();
    if (auto *number = qobject_cast<QSpinBox *>(widget))
        return number->value();
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->currentIndex();
    if (auto *group = qobject_cast<QGroupBox *>(widget)) {
        // A group's value is the position of its checked button in findChildren() order, so the
        // second button gives 1. setControlValue() relies on the same order.
        const QList<QRadioButton *> buttons = group->findChildren<QRadioButton *>();
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked())
                return i;
        return -1;
    }
    // A null or unsupported widget gives an invalid QVariant.
    return {};
}

// For a group the value must be an existing button position, so the -1 read from an unchecked
// group cannot be written back.
inline void setControlValue(QWidget *widget, const QVariant &value)
{
    if (auto *box = qobject_cast<QCheckBox *>(widget))
        box->setChecked(value.toBool());
    else if (auto *number = qobject_cast<QSpinBox *>(widget))
        number->setValue(value.toInt());
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->setText(value.toString());
    else if (auto *combo = qobject_cast<QComboBox *>(widget))
        combo->setCurrentIndex(value.toInt());
    else if (auto *group = qobject_cast<QGroupBox *>(widget))
        group->findChildren<QRadioButton *>().at(value.toInt())->setChecked(true);
}

// A settings window over settings that are not loaded from any store, with
// its autostart entries in temporary folders and every message box recorded.
class ConfigurationFixture : public ::testing::Test
{
protected:
    ConfigurationFixture()
        : messages([this](TFormMessageDialog &dialog) {
              // done() ends the dialog at once, so no test waits for an answer.
              shownTexts.append(dialog.getText());
              dialog.done(MessageCodes::ResultOk);
          })
    {
        // Any e-mail program path passes unless a test checks it.
        core.on.checkMailProgramPath = [](const QString &, bool) { return true; };
        controller.link({core, notify, mainWindow, preview, desktop});
        ShellLinks::setAllUsersFolderForTesting(xdg.path("etc-xdg/autostart"));
        // Reads the member at call time, so a test can change the path after construction.
        desktop.on.executablePath = [this] { return program; };
    }
    ~ConfigurationFixture() override
    {
        // The window goes while all members still exist. The folder override is static and would
        // reach later tests if it stayed set.
        controller.hide();
        processReleases();
        ShellLinks::setAllUsersFolderForTesting({});
    }

    SettingsCommon *common() const { return settings.getCommon(); }
    SettingsDetail *detail() const
    {
        // The cast is unchecked: section id and type must match.
        return static_cast<SettingsDetail *>(settings.getSection(Settings::DetailSection));
    }
    SettingsSpamList *spamLists() const
    {
        return static_cast<SettingsSpamList *>(settings.getSection(Settings::SpamListSection));
    }

    TFormConfiguration *open()
    {
        controller.show();
        return controller.configurationForm();
    }
    void pressOk()
    {
        TFormConfiguration *form = controller.configurationForm();
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_NE(form, nullptr);
        trigger("ActionOK");
    }

    template <typename Widget>
    Widget *control(const char *name) const
    {
        return childNamed<Widget>(controller.configurationForm(), name);
    }
    void trigger(const char *actionName) const
    {
        auto *action = control<QAction>(actionName);
        ASSERT_NE(action, nullptr) << actionName;
        action->trigger();
    }

    // Answers the next modal dialog (the block-list entry) once it is open.
    template <typename Dialog>
    void answerModal(std::function<void(Dialog &)> script)
    {
        // Must be called before the dialog opens: the timer fires in the dialog's own event loop,
        // when the caller is already blocked.
        QTimer::singleShot(0, [script] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no modal dialog open";
                return;
            }
            script(*dialog);
        });
    }

    XdgFixture xdg;
    QString program = QStringLiteral("/opt/velmorant/velmorant");
    FormHooks windows{nullptr}; // the program's message box
    GlobalSettings settings{windows, false};
    FakeCore core;
    FakeNotify notify;
    FakeMainWindow mainWindow;
    FakePreview preview;
    FakeDesktop desktop;
    // Declared after the fakes it is linked to, so it is destroyed before them.
    ConfigurationWindowController controller;
    QStringList shownTexts;
    ScriptedPresenter messages;
};
