#pragma once

#include <QString>

// Removes every character up to U+0020 (blanks and control characters) at both
// ends. Unlike QString::trimmed it keeps other Unicode white space, which in
// byte text stands for bytes such as 0xA0.
inline QString trimControls(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(start, end - start);
}
