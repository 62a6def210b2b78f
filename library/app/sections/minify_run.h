#pragma once

#include "library/app/sections/minify_options.h"

#include <QCoroTask>

// A minify run over every pinned image and then every pinned video, one file at a time. Each output takes its
// source's place among the pinned items; each failure joins `errorMessages`. The run reports through the
// processing state (`minifyInProgress`, `processedFiles`, `totalFiles`, `minifyOneFileProgress`).
QCoro::Task<> minifyFiles(MinifyOptions options);

// Stops the run at once: the running tool's process group ends, the remaining files are skipped, the unfinished
// output is not pinned, and the counters go back to zero.
void cancelMinification();
