#pragma once

#include "library/app/setup_app/setup_app.h"

class QWidget;

// The centre of the setup screen for one of its views, built from the current setup state.
QWidget *buildSetupView(SetupApp::View view);
