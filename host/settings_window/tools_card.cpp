#include "host/settings_window/tools_card.h"

#include "host/native_alerts.h"
#include "host/settings_bridge.h"
#include "host/settings_window/install_guide.h"
#include "host/settings_window/symbol_icon.h"
#include "host/settings_window/tool_path_row.h"
#include "host/settings_window/tool_rows.h"
#include "host/settings_window/which_search.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

namespace {

QString storedPath(const QString &key)
{
    const engine::Value value = SettingsBridge::getSetting(key);
    return engine::isString(value) ? value.toString() : QString();
}

// Folders to walk through and files that can be run; nothing else is offered.
class ExecutableFilesOnly : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (!files)
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        const QFileInfo info = files->fileInfo(index);
        return info.isDir() || info.isExecutable();
    }
};

QWidget *groupHeader(const QString &title, const QString &symbol, settingsPalette::Tint tint, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolTile(symbol, tint, 18, 0, header));
    auto *label = new QLabel(title, header);
    QFont font = label->font();
    font.setPixelSize(18);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    row->addWidget(label, 1);
    return header;
}

QWidget *note(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolTile(symbols::info, settingsPalette::Tint::blue, 16, 0, box));
    auto *text = new QLabel(QStringLiteral("Leave paths empty to use system defaults or auto-detected binaries."), box);
    text->setObjectName(QStringLiteral("note"));
    text->setWordWrap(true);
    QFont font = text->font();
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    text->setFont(font);
    settingsPalette::markSecondary(text);
    row->addWidget(text, 1);
    return box;
}

} // namespace

ToolsCard::ToolsCard(QWidget *parent)
    : SettingsCard(QStringLiteral("cli"), QStringLiteral("CLI Tools"), symbols::cliTools, settingsPalette::Tint::purple,
                   parent)
{
    for (const ToolGroupSpec &group : toolGroups()) {
        content()->addWidget(groupHeader(group.title, group.symbol, group.tint, this));
        for (const ToolRowSpec &spec : group.rows)
            content()->addWidget(addRow(spec));
    }
    content()->addWidget(note(this));
}

ToolPathRow *ToolsCard::addRow(const ToolRowSpec &spec)
{
    auto *row = new ToolPathRow(spec, storedPath(spec.key), this);
    const QString key = spec.key;
    const QString toolName = spec.toolName;
    ToolPathRow::Actions actions;
    actions.onPathChange = [key](const QString &path) { SettingsBridge::notifySettingChanged(key, path); };
    actions.onBrowse = [this, row] { browse(row); };
    actions.onFind = [this, row] { find(row); };
    actions.onInstall = [toolName] { openInstallationGuide(toolName); };
    row->setActions(std::move(actions));
    _rows.append(row);
    return row;
}

void ToolsCard::showStoredValue(const QString &key)
{
    for (ToolPathRow *row : std::as_const(_rows)) {
        if (key.isEmpty() || row->spec().key == key)
            row->setPath(storedPath(row->spec().key));
    }
}

QList<std::pair<QString, engine::Value>> ToolsCard::shownValues() const
{
    QList<std::pair<QString, engine::Value>> values;
    for (const ToolPathRow *row : _rows)
        values.append({row->spec().key, row->path()});
    return values;
}

ToolPathRow *ToolsCard::row(const QString &key) const
{
    for (ToolPathRow *row : _rows) {
        if (row->spec().key == key)
            return row;
    }
    return nullptr;
}

void ToolsCard::browse(ToolPathRow *row)
{
    auto *dialog = new QFileDialog(window(), QStringLiteral("Select ") + row->spec().browseName + QStringLiteral(" binary"));
    dialog->setObjectName(QStringLiteral("browseDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Our own dialog: the desktop's may not be able to offer only files that can be run.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setProxyModel(new ExecutableFilesOnly(dialog));
    const QFileInfo current(row->path());
    dialog->setDirectory(current.isFile() ? current.absolutePath() : QStringLiteral("/usr/bin"));
    QPointer<ToolPathRow> target(row);
    connect(dialog, &QFileDialog::fileSelected, this, [target](const QString &file) {
        const QFileInfo chosen(file);
        if (target && chosen.isFile() && chosen.isExecutable())
            target->choosePath(chosen.absoluteFilePath());
    });
    dialog->open();
}

void ToolsCard::find(ToolPathRow *row)
{
    const QStringList names = row->spec().findNames;
    const QString name = names.first();
    row->findButton()->setEnabled(false);
    QPointer<ToolPathRow> target(row);
    whichSearch::find(names, row, [this, target, name](const WhichResult &result) {
        if (!target)
            return;
        target->findButton()->setEnabled(true);
        switch (result.outcome) {
        case WhichResult::Outcome::found:
            target->choosePath(result.path);
            return;
        case WhichResult::Outcome::failedToStart:
            showNativeAlert(window(), QStringLiteral("Error"),
                            QStringLiteral("Failed to search for ") + name + QStringLiteral(": ") + result.error,
                            QStringLiteral("critical"), {QStringLiteral("OK")}, [](const QString &) {});
            return;
        case WhichResult::Outcome::notFound:
            showNativeAlert(window(), QStringLiteral("Tool Not Found"),
                            name + QStringLiteral(" could not be found in your system PATH. Please install it or use "
                                                  "the Browse button to locate it manually."),
                            QStringLiteral("warning"), {QStringLiteral("OK")}, [](const QString &) {});
            return;
        }
    });
}
