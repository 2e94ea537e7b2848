#pragma once

#include "Forms/Preview/PreviewWindowController.h"
#include "support/FakeLinks.h"

// The windows a preview window under test calls, made before it and gone after it.
struct PreviewWindowFakes
{
    FakeCore core;
    FakeSharedActions sharedActions;
    FakeMainWindow mainWindow;
    FakeToolbar toolbar;
};

// The real preview window, linked to stand-ins for the core, the shared commands,
// the main window and the tool-bar dialog.
class LinkedPreviewWindow : public PreviewWindowFakes, public PreviewWindowController
{
public:
    LinkedPreviewWindow() { link({core, sharedActions, mainWindow, toolbar}); }
};
