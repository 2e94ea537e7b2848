/*
 * Turns each colour into a luminance weighted by channel and divides the lighter by the darker, so
 * the order of the arguments does not matter.
 */
#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

// The contrast ratio of two colours as the accessibility guidelines define it.
inline double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const double first = luminance(a) + 0.05;
    const double second = luminance(b) + 0.05;
    // White on black gives 1.05 / 0.05 = 21; equal colours give 1.
    return std::max(first, second) / std::min(first, second);
}
