#pragma once

#include <QString>

// Orders version strings the way people read them: numbers compare as numbers (1.10 is newer than 1.9), missing
// trailing parts count as zero (2.0 equals 2.0.0), and a pre-release ("2.0b1", "2.0-rc.1") is older than its
// release. Build metadata after "+" is ignored. Returns <0, 0 or >0 as `a` is older than, equal to or newer than `b`.
int compareVersions(const QString &a, const QString &b);
