#pragma once

#include "engine/value.h"
#include "host/settings_window/settings_card.h"

#include <QList>

class ToolPathRow;
struct ToolRowSpec;

// The "CLI Tools" card: the tools' path rows in their groups, with Browse, Find and Install, and the note on
// empty paths.
class ToolsCard : public SettingsCard
{
    Q_OBJECT
public:
    explicit ToolsCard(QWidget *parent = nullptr);

    // Shows what is stored now for `key` (every row when empty); reports nothing.
    void showStoredValue(const QString &key = {});
    QList<std::pair<QString, engine::Value>> shownValues() const;
    const QList<ToolPathRow *> &rows() const { return _rows; }
    ToolPathRow *row(const QString &key) const;

private:
    ToolPathRow *addRow(const ToolRowSpec &spec);
    void browse(ToolPathRow *row);
    void find(ToolPathRow *row);

    QList<ToolPathRow *> _rows;
};
