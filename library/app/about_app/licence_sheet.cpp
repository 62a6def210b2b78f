/*
 * Shows one package's licence in a child widget that covers its whole parent: the sheet paints a
 * translucent barrier over it and holds a rounded panel with a text browser and a close button.
 * The constructor fills the text, places the panel just below the sheet's bottom edge and slides
 * it up to `panelRect` over 100 ms, then shows, raises and focuses the text. `resizeEvent` keeps
 * the panel at `panelRect` and the cross in its top-right corner. The cross, Escape and a press on
 * the barrier all end in `dismiss`, which hides the sheet, emits `dismissed` and schedules its
 * deletion.
 */
#include "library/app/about_app/licence_sheet.h"

#include "library/app/about_app/close_button.h"
#include "library/app/about_app/slim_scroll_bar.h"
#include "library/elements/appearance.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// The sheet's own surface, painted like the panel's backdrop.
class SheetPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Presses on the sheet itself must not reach the barrier behind it.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(separatorColor(0.12), 1));
        painter.setBrush(isDarkAppearance() ? QColor(38, 38, 40) : QColor(252, 252, 252));
        // The half-pixel inset puts the 1-pixel antialiased border on pixel centres, so its outer
        // half is not clipped at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

// Name, description, "License:" and the text, each inserted as plain text so that nothing in a licence file is
// read as markup.
void fill(QTextBrowser *browser, const Package &package)
{
    QTextCursor cursor(browser->document());
    QTextCharFormat title;
    title.setFontPointSize(0);
    QFont titleFont = browser->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title.setFont(titleFont);
    QTextCharFormat body;
    QFont bodyFont = browser->font();
    bodyFont.setPixelSize(13);
    body.setFont(bodyFont);
    QTextCharFormat heading = body;
    QFont headingFont = bodyFont;
    headingFont.setBold(true);
    heading.setFont(headingFont);
    QTextCharFormat licence;
    QFont licenceFont = bodyFont;
    licenceFont.setPixelSize(11);
    licence.setFont(licenceFont);

    // Each block only sets its top margin, which gives gaps of 8 between name and description, 16
    // before "License:" and 8 before the text.
    auto block = [&cursor](qreal gapAbove) {
        QTextBlockFormat format;
        format.setTopMargin(gapAbove);
        return format;
    };
    cursor.setBlockFormat(block(0));
    cursor.insertText(package.name, title);
    cursor.insertBlock(block(8));
    cursor.insertText(package.description, body);
    cursor.insertBlock(block(16));
    cursor.insertText(QStringLiteral("License:"), heading);
    cursor.insertBlock(block(8));
    // One block with line breaks, so that the gap above it stays the only one.
    QString text = package.license.trimmed();
    text.replace(u'\n', QChar::LineSeparator);
    cursor.insertText(text, licence);
    // Inserting leaves the cursor after the licence text; it is moved back to the start before the
    // browser is given it.
    cursor.movePosition(QTextCursor::Start);
    browser->setTextCursor(cursor);
}

} // namespace

LicenceSheet::LicenceSheet(const Package &package, QWidget *parent) : QWidget(parent), _package(package)
{
    setObjectName(QStringLiteral("LicenceSheet"));
    setFocusPolicy(Qt::StrongFocus);
    // The parent must not be null, and the sheet takes its full rectangle so that the barrier
    // catches every press outside the panel.
    setGeometry(parent->rect());

    _panel = new SheetPanel(this);
    _panel->setObjectName(QStringLiteral("sheetPanel"));
    auto *layout = new QVBoxLayout(_panel);
    layout->setContentsMargins(16, 16, 16, 12);
    _text = new QTextBrowser(_panel);
    _text->setObjectName(QStringLiteral("licenceText"));
    _text->setFrameShape(QFrame::NoFrame);
    // Anchors in a licence do not navigate the browser away from the text.
    _text->setOpenLinks(false);
    _text->viewport()->setAutoFillBackground(false);
    // The viewport and browser stay transparent so that the panel's own painted surface shows
    // through behind the text.
    _text->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    _text->setAccessibleName(QStringLiteral("Licence of ") + package.name);
    _text->setAccessibleDescription(package.description);
    // The text is read-only: it can be selected with the mouse but takes no edits.
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    useSlimScrollBar(_text);
    QPalette palette = _text->palette();
    palette.setColor(QPalette::Text, labelColor());
    _text->setPalette(palette);
    fill(_text, package);
    layout->addWidget(_text);

    _close = new CloseButton(20, QStringLiteral("Close Licence"), _panel);
    connect(_close, &QAbstractButton::clicked, this, &LicenceSheet::dismiss);
    setTabOrder(_text, _close);

    const QRect target = panelRect();
    // The panel starts with its top at the sheet's bottom edge. For example, with a height of 600
    // the target top is 36, so it is shifted by 564 to start at 600, then slides up to (12, 36).
    _panel->setGeometry(target.translated(0, height() - target.top()));
    auto *slide = new QPropertyAnimation(_panel, "pos", this);
    slide->setDuration(100);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setEndValue(target.topLeft());
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    show();
    raise();
    _text->setFocus();
}

QColor LicenceSheet::barrierColor()
{
    return isDarkAppearance() ? QColor(0, 0, 0, 100) : QColor(255, 255, 255, 100);
}

QRect LicenceSheet::panelRect() const
{
    return rect().adjusted(inset, topInset, -inset, -inset);
}

void LicenceSheet::resizeEvent(QResizeEvent *)
{
    // Guards against a resize that arrives before the panel and cross exist.
    if (!_panel)
        return;
    _panel->setGeometry(panelRect());
    // Keeps the cross 8 pixels in from the panel's top and right edges.
    _close->move(_panel->width() - _close->width() - 8, 8);
}

void LicenceSheet::dismiss()
{
    // Hiding first stops the barrier from painting and taking input; the signal is emitted while
    // the object is still alive, and deletion waits for the event loop.
    hide();
    Q_EMIT dismissed();
    deleteLater();
}

void LicenceSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Only the barrier is painted here; the panel paints itself on top.
    painter.fillRect(rect(), barrierColor());
}

void LicenceSheet::mousePressEvent(QMouseEvent *)
{
    // Only the barrier gets here: the panel's children take their own presses.
    dismiss();
}

void LicenceSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    // Any other key goes to the base class, so it can reach the parent.
    QWidget::keyPressEvent(event);
}
