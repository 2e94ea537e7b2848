#pragma once

// The update check as the windows start it: the main window's command and the
// automatic check of the main tick go through the main window, which shows the
// progress in its caption; the announcement, the download page and the failure
// report come from the check itself through the program's message box.
namespace UpdateCheckLinks {

// Answers runUpdateCheck.
void installLinks();

} // namespace UpdateCheckLinks
