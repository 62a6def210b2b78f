#pragma once

#include "engine/value.h"

#include <QWidget>

class QKeySequenceEdit;
class QLabel;
class QPushButton;

// The global shortcut that shows or hides the panel: a field that records a key combination, a button that
// turns the shortcut off, and a note that says how the shortcut works here, or why it does not.
class ShortcutRow : public QWidget
{
    Q_OBJECT
public:
    explicit ShortcutRow(QWidget *parent = nullptr);

    // Shows what is stored now; reports nothing.
    void showStored();
    // The shortcut shown, in its stored form ("Ctrl+Alt+P"; empty for none).
    engine::Value shown() const;
    QKeySequenceEdit *field() const { return _field; }
    QPushButton *clearButton() const { return _clear; }
    QString note() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void take(const QKeySequence &typed);
    void showNote(const QString &refusal = {});
    // In the secondary text colour, or in the warning colour when it tells of a problem.
    void paintNote();

    QKeySequenceEdit *_field;
    QPushButton *_clear;
    QLabel *_note;
    bool _noteIsProblem = false;
};
