#pragma once

#include "engine/value.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>
#include <utility>

// Whether each external tool is installed, kept up to date for the whole app library: checked at start, every
// 30 seconds, and 300 ms after the last of a burst of mode or setting changes. `changed` is emitted once after a
// pass in which any answer changed.
class CliToolAvailabilityService : public QObject
{
    Q_OBJECT
public:
    static constexpr int periodicCheckMs = 30000;
    static constexpr int debounceMs = 300;

    // The tools, in the order they are checked.
    static const QStringList &tools();

    // Checks every tool once and starts the triggers; later calls do nothing.
    QCoro::Task<> initialize();

    // False for a tool that was never seen as available.
    bool isToolAvailable(const QString &tool) const;
    // The given tools, in their order, that are not available.
    QStringList getMissingTools(const QStringList &tools) const;

    bool isInitialized() const { return _isInitialized; }
    bool isChecking() const { return _isChecking; }
    // Tool identifier → availability, for the tools checked so far, in check order.
    const QList<std::pair<QString, bool>> &toolAvailability() const { return _toolAvailability; }
    // Tool identifier → the path stored for it; it feeds only the log lines.
    const QList<std::pair<QString, std::optional<QString>>> &toolPaths() const { return _toolPaths; }

Q_SIGNALS:
    void changed();

private:
    friend CliToolAvailabilityService &cliToolAvailability();
    CliToolAvailabilityService();

    enum class Trigger { setting, mode };
    void scheduleRefresh(Trigger trigger);
    void refreshNow();

    QCoro::Task<> _checkAllTools();
    QCoro::Task<> reloadEnvironmentAndCheck();
    QCoro::Task<bool> _checkToolAvailability(QString tool);
    QCoro::Task<bool> searchPath(QString tool, QString executable, QString logLabel);
    QCoro::Task<> _refreshToolPaths();

    QList<std::pair<QString, bool>> _toolAvailability;
    QList<std::pair<QString, std::optional<QString>>> _toolPaths;
    QTimer _refreshDebounce;
    Trigger _pendingTrigger = Trigger::setting;
    bool _toolPathChanged = false;
    QTimer _periodicCheck;
    bool _initializeStarted = false;
    bool _isInitialized = false;
    bool _isChecking = false;
};

// The program's one availability service, created on first use.
CliToolAvailabilityService &cliToolAvailability();
