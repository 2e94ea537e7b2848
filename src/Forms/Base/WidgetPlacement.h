#pragma once

#include "Settings/WindowParts.h"

class QWidget;

// A top-level widget as the window sections see it. A window never placed
// before (the sections' origin) opens centred, cascading past ours, in at
// least the size its form was designed for.
class WidgetPlacement : public PlacementWindow
{
public:
    explicit WidgetPlacement(QWidget *widget) : widget(widget) {}

    void takeOverPlacement() override;
    bool isMaximized() const override;
    QRect geometry() const override;
    QRect normalGeometry() const override;
    void setNormal(const QRect &rect) override;
    void setMaximized(const QRect &normalRect) override;
    QSize minimumSize() const override;
    QSize primaryScreenSize() const override;
    QRect desktop() const override;

private:
    QWidget *widget;
};
