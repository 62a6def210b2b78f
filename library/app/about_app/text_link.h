#pragma once

#include "library/app/about_app/plain_button.h"

#include <QUrl>

#include <functional>

// A text link: its label underlined in the accent blue. A click opens the address; a secondary click (or the
// menu key) offers "Copy Link to Clipboard".
class TextLink : public PlainButton
{
    Q_OBJECT
public:
    TextLink(const QString &label, const QUrl &address, std::function<void(const QUrl &)> launch,
             QWidget *parent = nullptr);

    const QUrl &address() const { return _address; }
    // Puts the address (not the label) on the clipboard as plain text.
    void copyAddress() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QUrl _address;
};
