#pragma once

#include "library/utils/observable.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The state the processing panels, their operations, the crop screen and the error presenter share: created on
// first use, never stored, alive for the whole run.

// Pixels to cut off at each edge of one file, and the file's frame size when they were chosen.
struct CropValues {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int width = 0;
    int height = 0;

    bool hasMargins() const { return left > 0 || right > 0 || top > 0 || bottom > 0; }
    // "CropValues{left: L, right: R, top: T, bottom: B, width: W, height: H}"
    QString toString() const;
    bool operator==(const CropValues &other) const = default;
};

using CropDataMap = QMap<QString, CropValues>;

// One finished minification.
struct MinifiedFile {
    QString sourcePath;
    QString outputPath;
    qint64 sourceSize = 0;
    qint64 outputSize = 0;
    qint64 elapsedMs = 0;

    bool operator==(const MinifiedFile &other) const = default;
};

// A list or map whose every assignment notifies, equal contents or not: assigning a new, empty error list must
// still reach the error presenter. Code never changes the current value in place; it assigns a new one.
template<typename T>
class ObservableCollection : public Observable<T>
{
public:
    using Observable<T>::Observable;
    using Observable<T>::operator=;

protected:
    bool assignmentNotifies(const T &) const override { return true; }
};

Observable<bool> &minifyInProgress();
Observable<int> &processedFiles();
Observable<int> &totalFiles();
Observable<double> &minifyOneFileProgress(); // 0.0 to 1.0
ObservableCollection<QList<MinifiedFile>> &minifiedFiles();
ObservableCollection<QStringList> &errorMessages();
Observable<bool> &isShowingAlert();
// The tag of the panel the user asked to run again ("minify", "archive", "misc"), until that panel clears it.
Observable<std::optional<QString>> &retryTrigger();
ObservableCollection<CropDataMap> &cropData();

namespace retryTags {
inline constexpr auto minify = "minify";
inline constexpr auto archive = "archive";
inline constexpr auto misc = "misc";
} // namespace retryTags

// Assigns a new list with `message` at the end.
void addErrorMessage(const QString &message);
// The record kept for `path`; all margins 0 (and no frame size) when there is none.
CropValues cropValuesFor(const QString &path);
