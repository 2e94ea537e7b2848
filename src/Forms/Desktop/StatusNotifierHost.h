#pragma once

// Whether the session bus has a StatusNotifierItem host, asked as Qt asks
// before it gives its tray icon to such a host over D-Bus instead of docking
// it by XEmbed. Such hosts take the tool tip as plain text and report no
// double click.
namespace StatusNotifierHost {

bool isRegistered();

} // namespace StatusNotifierHost
