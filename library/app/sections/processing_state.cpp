/*
 * Defines the shared processing state. Each accessor returns a function-local static, built on the
 * first call and kept until exit, so every caller reaches the same instance. Changes are made by
 * assigning a whole new value. addErrorMessage follows that rule by copying the list, appending
 * and assigning it back; cropValuesFor only reads.
 */
#include "library/app/sections/processing_state.h"

QString CropValues::toString() const
{
    return QStringLiteral("CropValues{left: %1, right: %2, top: %3, bottom: %4, width: %5, height: %6}")
        .arg(left)
        .arg(right)
        .arg(top)
        .arg(bottom)
        .arg(width)
        .arg(height);
}

// Expands to one accessor per name. Under the language rules, the static inside is initialised
// exactly once, thread-safely, on the accessor's first call.
#define DROPNEST_PROCESSING_STATE(Type, name, initial)                                                                 \
    Type &name()                                                                                                       \
    {                                                                                                                  \
        static Type value{initial};                                                                                    \
        return value;                                                                                                  \
    }

DROPNEST_PROCESSING_STATE(Observable<bool>, minifyInProgress, false)
DROPNEST_PROCESSING_STATE(Observable<int>, processedFiles, 0)
DROPNEST_PROCESSING_STATE(Observable<int>, totalFiles, 0)
DROPNEST_PROCESSING_STATE(Observable<double>, minifyOneFileProgress, 0.0)
DROPNEST_PROCESSING_STATE(ObservableCollection<QList<MinifiedFile>>, minifiedFiles, {})
DROPNEST_PROCESSING_STATE(ObservableCollection<QStringList>, errorMessages, {})
DROPNEST_PROCESSING_STATE(Observable<bool>, isShowingAlert, false)
DROPNEST_PROCESSING_STATE(Observable<std::optional<QString>>, retryTrigger, std::nullopt)
DROPNEST_PROCESSING_STATE(ObservableCollection<CropDataMap>, cropData, {})

#undef DROPNEST_PROCESSING_STATE

void addErrorMessage(const QString &message)
{
    QStringList next = errorMessages().value();
    next.append(message);
    errorMessages() = next;
}

CropValues cropValuesFor(const QString &path)
{
    // QMap::value returns a default-constructed CropValues for an unknown path. All six fields are
    // then 0, so hasMargins() is false.
    return cropData().value().value(path);
}
