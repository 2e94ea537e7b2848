#pragma once

#include "Forms/Preview/PreviewWindowController.h"
#include "support/FakeLinks.h"

// The windows a preview window under test calls, made before it and gone after it.
struct PreviewWindowFakes
{
    FakeMainWindow mainWindow;
    FakeToolbar toolbar;
};

// The real preview window, linked to stand-ins for the main window and the tool-bar dialog.
class LinkedPreviewWindow : public PreviewWindowFakes, public PreviewWindowController
{
public:
    LinkedPreviewWindow() { link({mainWindow, toolbar}); }
};
