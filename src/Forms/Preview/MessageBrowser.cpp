#include "MessageBrowser.h"

#include "Forms/RichText/LinkTargets.h"
#include "Forms/RichText/RtfReader.h"

#include <QTextDocument>

MessageBrowser::MessageBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (LinkTargets::isAllowed(url))
            emit linkClicked(url);
    });
}

void MessageBrowser::showRtf(const QString &rtf)
{
    auto *fresh = new QTextDocument(this);
    fresh->setDefaultFont(font());
    RtfReader::Options options;
    options.detectLinks = detect;
    options.linkColor = palette().color(QPalette::Link);
    RtfReader::read(rtf, *fresh, options);
    // The view frees the document it made itself; the ones made here are ours.
    QTextDocument *old = document();
    const bool ours = old && old->parent() == this;
    setDocument(fresh);
    if (ours)
        delete old;
    moveCursor(QTextCursor::Start);
}

void MessageBrowser::setDetectLinks(bool on) { detect = on; }

QVariant MessageBrowser::loadResource(int, const QUrl &) { return {}; }

void MessageBrowser::doSetSource(const QUrl &, QTextDocument::ResourceType)
{
    // Navigation is never ours to do: the owner decides what a click opens.
}
