#pragma once

class QAbstractScrollArea;

// A thin scroll bar with no arrows that floats over the content's edge, as the panel's other lists have.
void useSlimScrollBar(QAbstractScrollArea *area);
