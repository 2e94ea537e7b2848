#pragma once

#include <QColor>
#include <QtGlobal>

// Colours are kept in the settings as 0x00BBGGRR words; the windows use QColor.
namespace ColorRef {
QColor toColor(quint32 colorRef);
quint32 fromColor(const QColor &color);
} // namespace ColorRef
