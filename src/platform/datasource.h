#pragma once

#include "platform/dataset.h"

#include <QObject>
#include <QPointer>
#include <functional>

// Links data-aware controls to a data set. While disabled, the controls hear nothing
// (a window disables it while it reopens its data set).
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr, TDataSet* dataSet = nullptr);

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    // Inactive when disabled or without data set.
    TDataSetState State() const;
    // Controls put the data set into edit mode when the user starts typing.
    bool AutoEdit = true;

    std::function<void(TField* field)> OnDataChange;
    std::function<void()> OnStateChange;

Q_SIGNALS:
    void StateChange();
    // The current record or one of its fields changed (nullptr: the whole record).
    void DataChange(TField* field);
    // The rows, the fields or the data set itself changed.
    void LayoutChange();
    // Controls write their pending text into the fields now.
    void UpdateData();

private:
    void relayState();
    void relayData(TField* field);
    void relayLayout();
    void announceEverything();

    QPointer<TDataSet> FDataSet;
    bool FEnabled = true;
    QList<QMetaObject::Connection> FConnections;
};
