#pragma once

#include "Forms/Base/TBaseForm.h"

class AboutWindowController;
class QAction;
class QLabel;
class QTabWidget;
class QTextBrowser;
class QTimer;
class QTreeWidget;

// The about window ("Program Info"): version, system, libraries, statistics and
// the components the program is built with. Filled by its controller.
class TFormAbout : public TBaseForm
{
    Q_OBJECT

public:
    TFormAbout(AboutWindowController &controller, QWidget *owner);

    // Widens the information list (and so the window) until its rows fit, up
    // to most of the screen: a long system name is shown whole, not cut.
    void fitListWidth();

    QWidget *PanelLogo;
    QLabel *ImageVelmorant;
    QLabel *LabelLogo;
    QTabWidget *PageControl;
    QWidget *TabAllgemein;
    QWidget *TabInfos;
    QLabel *Icon;
    QLabel *LabelVersion;
    QLabel *LabelCompileDate;
    QLabel *LinkLabelHomepage;
    QLabel *LinkLabelEMail;
    QLabel *LabelFreeware;
    QTreeWidget *ListView;
    QTextBrowser *RichEdit;
    QTimer *TimerStatistik;
    QAction *ActionClose;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLogo();
    void buildCommonPage();
    void buildInfoPage();
    void linkClicked(const QString &link);

    AboutWindowController &controller;
};
