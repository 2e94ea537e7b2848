#pragma once

#include <QString>

namespace StringHelper {

// One parameter of a MIME header value (charset, boundary, name, ...); "" when absent.
// The name is found anywhere in the text, not only at a parameter's start.
QString getParameter(const QString &text, const QString &name);

// A byte count for people: "512.00 B", "1.50 KiB", "1.00 MiB", ... with the
// user's decimal separator.
QString formatSize(quint64 bytes);

} // namespace StringHelper
