#pragma once

#include "host/platform/window_placement.h"

#include <QGuiApplication>

// Where there is no X server to talk to: Qt's own window flags are all the panel gets.
class DummyWindowPlacement : public WindowPlacement
{
public:
    void prepareToShow(QWidget *) override {}
    bool hasCompositor() const override { return true; }
    bool isPointerButtonDown() const override { return QGuiApplication::mouseButtons() != Qt::NoButton; }
    bool endStrayMove(QWidget *, QPoint) override { return false; }
};
