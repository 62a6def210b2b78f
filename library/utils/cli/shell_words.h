#pragma once

#include <QString>
#include <QStringList>

namespace shellWords {

// One literal word for a POSIX shell: the text in single quotes, each single quote inside written as '\''.
QString quote(const QString &argument);

// What stands in for a secret in log lines and error texts; it says nothing about the secret.
inline constexpr auto secretMask = "********";

// `text` with every occurrence of each non-empty secret replaced by the mask.
QString mask(QString text, const QStringList &secrets);

// The arguments as they are written into a log line: each masked, then quoted, joined with single spaces.
QString loggable(const QStringList &arguments, const QStringList &secrets);

} // namespace shellWords
