#pragma once

// Connects the engine's user-interface hooks to the windows: hiding all
// windows and the message box. Called once at start-up, before the settings
// object is created.
namespace FormHooks {

void install();

} // namespace FormHooks
