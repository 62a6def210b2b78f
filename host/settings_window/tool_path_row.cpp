#include "host/settings_window/tool_path_row.h"

#include "host/settings_window/symbol_icon.h"

#include <QAction>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QPushButton *smallButton(const QString &title, const QString &description, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(title.toLower() + QStringLiteral("Button"));
    button->setAccessibleName(title);
    button->setAccessibleDescription(description);
    button->setToolTip(description);
    button->setAutoDefault(false);
    QFont font = button->font();
    font.setPixelSize(12);
    button->setFont(font);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

ToolPathRow::ToolPathRow(const ToolRowInfo &info, const QString &path, QWidget *parent)
    : QWidget(parent), _info(info)
{
    setObjectName(QStringLiteral("toolRow_") + info.key);
    setAccessibleName(info.toolName);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new SymbolTile(info.symbol, info.tint, 16, 0, this));
    auto *name = new QLabel(info.toolName, this);
    QFont nameFont = name->font();
    nameFont.setPixelSize(15);
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    top->addWidget(name, 1);
    const QString executable = info.findNames.first();
    _find = smallButton(QStringLiteral("Find"), QStringLiteral("Search your PATH for ") + executable, this);
    _install = smallButton(QStringLiteral("Install"), QStringLiteral("Open the installation guide of ") + info.toolName, this);
    _browse = smallButton(QStringLiteral("Browse"), QStringLiteral("Choose the ") + info.browseName + QStringLiteral(" binary"), this);
    top->addWidget(_find);
    top->addWidget(_install);
    top->addWidget(_browse);
    column->addLayout(top);

    auto *description = new QLabel(info.description, this);
    QFont descriptionFont = description->font();
    descriptionFont.setPixelSize(12);
    description->setFont(descriptionFont);
    settingsPalette::markSecondary(description);
    column->addWidget(description);

    _field = new QLineEdit(path, this);
    _field->setObjectName(QStringLiteral("pathField"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    _field->setFont(mono);
    _field->setPlaceholderText(QStringLiteral("Path to ") + info.toolName.toLower() + QStringLiteral(" binary"));
    _field->setAccessibleName(info.toolName + QStringLiteral(" path"));
    _field->setClearButtonEnabled(true);
    // Qt's clear button has no text of its own, so a screen reader would meet a nameless button.
    if (auto *clear = _field->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction"))) {
        clear->setText(QStringLiteral("Clear ") + info.toolName + QStringLiteral(" Path"));
        clear->setToolTip(QStringLiteral("Empty the field"));
    }
    name->setBuddy(_field);
    column->addWidget(_field);

    _problem = new QLabel(this);
    _problem->setObjectName(QStringLiteral("pathProblem"));
    QFont problemFont = _problem->font();
    problemFont.setPixelSize(12);
    _problem->setFont(problemFont);
    column->addWidget(_problem);
    showProblem();

    connect(_field, &QLineEdit::textChanged, this, &ToolPathRow::showProblem);
    // Typed edits only: a path shown from the store is no change of the user's.
    connect(_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (_actions.onPathChange)
            _actions.onPathChange(text);
    });
    const auto run = [](const std::function<void()> &action) {
        if (action)
            action();
    };
    connect(_find, &QPushButton::clicked, this, [this, run] { run(_actions.onFind); });
    connect(_install, &QPushButton::clicked, this, [this, run] { run(_actions.onInstall); });
    connect(_browse, &QPushButton::clicked, this, [this, run] { run(_actions.onBrowse); });
}

QString ToolPathRow::path() const
{
    return _field->text();
}

void ToolPathRow::setPath(const QString &path)
{
    if (_field->text() == path)
        return;
    const QSignalBlocker quiet(_field);
    _field->setText(path);
    showProblem();
}

void ToolPathRow::choosePath(const QString &path)
{
    setPath(path);
    if (_actions.onPathChange)
        _actions.onPathChange(path);
}

QString ToolPathRow::problem() const
{
    return _problem->text();
}

QString ToolPathRow::problemWith(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo file(path);
    // As the tool runner sees it: a path that names no file is passed over for the search path, while a file
    // that cannot be run is still what it would run.
    if (!file.exists())
        return QStringLiteral("No file at this path: the tool is looked for on your PATH instead.");
    if (file.isDir())
        return QStringLiteral("This is a folder, not a binary: the tool is looked for on your PATH instead.");
    if (!file.isExecutable())
        return QStringLiteral("Not an executable file: the tool counts as unavailable.");
    return {};
}

void ToolPathRow::showProblem()
{
    const QString text = problemWith(_field->text());
    _problem->setText(text);
    _problem->setVisible(!text.isEmpty());
    QPalette palette = _problem->palette();
    palette.setColor(QPalette::WindowText, settingsPalette::tint(settingsPalette::Tint::orange));
    _problem->setPalette(palette);
    _field->setAccessibleDescription(text.isEmpty() ? _info.description : _info.description + QStringLiteral(". ") + text);
    _field->setToolTip(_field->accessibleDescription());
}
