#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Command lines as argument lists, by the quoting rules of the Desktop Entry
// "Exec" key: arguments are separated by spaces; an argument may be quoted whole
// in double quotes, inside which '"', '`', '$' and '\' are escaped with a
// backslash. No shell ever sees these texts.
namespace CommandLine {

// nullopt when a quote is not closed.
std::optional<QStringList> split(QStringView line);
// The same for an Exec value (after the desktop file's own string escapes are
// undone): field codes such as %u or %F are removed, an argument made only of
// them is dropped, "%%" is a percent sign.
std::optional<QStringList> splitExec(QStringView line);
// The inverse of split(): split(join(args)) == args.
QString join(const QStringList &arguments);

} // namespace CommandLine
