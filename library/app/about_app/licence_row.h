#pragma once

#include "library/app/about_app/oss_licenses.h"
#include "library/app/about_app/plain_button.h"

// One package of the licence list: its name in bold over its version, 48 points high. Pressing it opens the
// package's licence.
class LicenceRow : public PlainButton
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 48;

    explicit LicenceRow(const Package &package, QWidget *parent = nullptr);

    const Package &package() const { return _package; }
    // The version's grey: the system's secondary grey, in its dark shade in dark appearance.
    static QColor versionColor();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Package _package;
};
