#pragma once

#include "library/app/sections/processing_state.h"

#include <QWidget>

// Placed in each processing panel; draws nothing. Whenever `errors` holds messages it shows them in one alert
// (one alert at a time across all panels), then empties the list and acts on the user's choice: "Retry All"
// asks the panel tagged `retryTag` to run again, the install button opens the missing tool's guide.
// A handler hidden with its panel (another mode's panel) waits until it is shown again.
class ErrorHandler : public QWidget
{
    Q_OBJECT
public:
    ErrorHandler(ObservableCollection<QStringList> &errors, QString retryTag, QWidget *parent = nullptr);
    ~ErrorHandler() override;

    const QString &retryTag() const { return _retryTag; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleCheck();
    void check();

    ObservableCollection<QStringList> &_errors;
    QString _retryTag;
    ListenerId _errorsListener;
    bool _checkPending = false;
};
