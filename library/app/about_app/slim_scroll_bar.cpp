/*
 * Styles only the vertical bar, through a style sheet: 8 pixels wide on a transparent track, with
 * zero-height arrow buttons and a grey rounded handle at least 24 pixels tall, inset by 2 pixels.
 */
#include "library/app/about_app/slim_scroll_bar.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

void useSlimScrollBar(QAbstractScrollArea *area)
{
    area->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 130); border-radius: 3px; min-height: 24px;"
        " margin: 2px 2px 2px 0; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}
