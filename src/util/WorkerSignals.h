#pragma once

#include "Foundation/ErrorRecord.h"

#include <QObject>
#include <QString>
#include <QVariant>

// The signals of one Worker. Lives on the thread that made the worker, so its signals reach
// receivers there as queued signals, in emission order.
class WorkerSignals : public QObject {
    Q_OBJECT
  public:
    explicit WorkerSignals(QObject *parent = nullptr);

  signals:
    // Last, after every run.
    void finished();
    // Progress text, for jobs that want to report it.
    void message(const QString &text);
    void error(const ErrorRecord &record);
    // The job's return value; an invalid QVariant when it returned nothing.
    void result(const QVariant &value);
};
