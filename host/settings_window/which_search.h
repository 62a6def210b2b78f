#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Searches the host's own search path with "/usr/bin/which" (the host's environment, not the login shell's), without
// holding up the window while it runs.
struct WhichResult {
    enum class Outcome { found, notFound, failedToStart };
    Outcome outcome = Outcome::notFound;
    QString path;  // found: the output, trimmed
    QString error; // failedToStart: the system's description
};

namespace whichSearch {

inline constexpr auto program = "/usr/bin/which";

// Searches `names` one after the other and reports the first found, or how the last search ended. Nothing is
// reported once `context` is gone.
void find(const QStringList &names, QObject *context, std::function<void(const WhichResult &)> done);

} // namespace whichSearch
