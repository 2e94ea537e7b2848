/*
 * Packs and unpacks colours with red in the lowest byte: 0x000080FF is red 255, green 128, blue 0;
 * alpha is dropped.
 */
#include "ColorRef.h"

namespace ColorRef {

QColor toColor(quint32 colorRef)
{
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

quint32 fromColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16);
}

} // namespace ColorRef
