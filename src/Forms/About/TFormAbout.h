#pragma once

#include "Forms/Base/TBaseForm.h"

#include <QList>
#include <QStringList>

class QAction;
class QLabel;
class QTabWidget;
class QTextBrowser;
class QTimer;
class QTreeWidget;

// The about window ("Program Info"): version, system, libraries, statistics and
// the components the program is built with. Its controller fills the pages
// when the window is shown and the statistics every second.
class TFormAbout : public TBaseForm
{
    Q_OBJECT

public:
    struct Link
    {
        QString target;
        QString text;
    };
    struct Row
    {
        QString label;
        QString value;
    };
    // The page "Common".
    struct CommonPage
    {
        QString version;
        QString compileDate;
        Link homepage;
        Link mail;
        QList<Row> rows;
    };
    struct Component
    {
        QString name;
        QString address;
    };
    // The page "More Information": an introduction, the components with their
    // addresses, closing lines.
    struct InformationPage
    {
        QString introduction;
        QList<Component> components;
        QStringList closing;
    };

    explicit TFormAbout(QWidget *owner);

    void showCommon(const CommonPage &page);
    void showInformation(const InformationPage &page);
    // New values for the rows from the first one on; rows not there are skipped.
    void showRowValues(int firstRow, const QStringList &values);

signals:
    // Shown by the program (not restored by the window system): fill the pages.
    void fillRequested();
    // Every second while the window exists.
    void statisticsDue();
    void linkActivated(const QString &link);
    void symbolsRequested();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLogo();
    void buildCommonPage();
    void buildInfoPage();
    // Widens the information list (and so the window) until its rows fit, up
    // to most of the screen: a long system name is shown whole, not cut.
    void fitListWidth();

    QWidget *logoPanel;
    QLabel *logoImage;
    QLabel *logoLabel;
    QTabWidget *pages;
    QWidget *commonTab;
    QWidget *informationTab;
    QLabel *icon;
    QLabel *version;
    QLabel *compileDate;
    QLabel *homepage;
    QLabel *mail;
    QLabel *freeware;
    QTreeWidget *list;
    QTextBrowser *information;
    QTimer *statisticsTimer;
    QAction *actionClose;
};
