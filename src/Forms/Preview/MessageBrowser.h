#pragma once

#include <QTextBrowser>
#include <QUrl>

// The read-only view of a rendered message part. It shows the RTF our decoders
// write, opens no link itself (a click is reported through linkClicked, for
// http, https and mailto targets only) and never loads anything: no page, no
// picture, no style sheet from outside the message.
class MessageBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit MessageBrowser(QWidget *parent = nullptr);

    // Replaces the content with the RTF document.
    void showRtf(const QString &rtf);
    // Addresses in the text become clickable (takes effect at the next showRtf).
    void setDetectLinks(bool on);
    bool detectLinks() const { return detect; }

    QVariant loadResource(int type, const QUrl &name) override;

signals:
    void linkClicked(const QUrl &url);

protected:
    void doSetSource(const QUrl &name, QTextDocument::ResourceType type) override;

private:
    bool detect = true;
};
