#include "Forms/Base/VersionHeader.h"

#include "Forms/Base/TBaseForm.h"
#include "Forms/Pictures/Pictures.h"
#include "Services/VersionInfo.h"

#include <QLabel>
#include <QPixmap>

namespace VersionHeader {

void fill(QWidget *panel, QLabel *picture, QLabel *label)
{
    if (!panel || !picture || !label)
        return;
    // An icon may deliver a smaller pixmap than asked for, so the heights are read from the image.
    const QPixmap image = Pictures::program().pixmap(48, 48);
    picture->setPixmap(image);
    picture->setFixedSize(image.size());
    label->setTextFormat(Qt::PlainText);
    label->setText(VersionInfo::instance().getCopyright());
    panel->setFixedHeight(image.height());
    label->setFixedHeight(image.height());
    label->setMinimumWidth(TBaseForm::maxLineWidth(label->font(), label->text()));
}

} // namespace VersionHeader
