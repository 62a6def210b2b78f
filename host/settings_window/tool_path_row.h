#pragma once

#include "host/settings_window/tool_rows.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// One tool's path: its name with Find, Install and Browse, its description, and a text field holding the path.
// Every change of the path, typed key by key, browsed or found, goes to `onPathChange`. Below the field the row
// says when the path names no file or a file that cannot be run.
class ToolPathRow : public QWidget
{
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString &path)> onPathChange;
        std::function<void()> onBrowse;
        std::function<void()> onFind;
        std::function<void()> onInstall;
    };

    ToolPathRow(const ToolRowSpec &spec, const QString &path, QWidget *parent = nullptr);
    void setActions(Actions actions) { _actions = std::move(actions); }

    const ToolRowSpec &spec() const { return _spec; }
    QString path() const;
    // Shows a stored path; reports nothing.
    void setPath(const QString &path);
    // A path the user chose (Browse, Find): shown and reported.
    void choosePath(const QString &path);

    // What the row says about the path now; empty when there is nothing to say.
    QString problem() const;
    QLineEdit *field() const { return _field; }
    QPushButton *findButton() const { return _find; }
    QPushButton *installButton() const { return _install; }
    QPushButton *browseButton() const { return _browse; }

    // The row's words for a path: empty for none or a file that can be run.
    static QString problemWith(const QString &path);

private:
    void showProblem();

    ToolRowSpec _spec;
    Actions _actions;
    QLineEdit *_field;
    QLabel *_problem;
    QPushButton *_find;
    QPushButton *_install;
    QPushButton *_browse;
};
