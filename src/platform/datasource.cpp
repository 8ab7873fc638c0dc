/*
 * Relays a data set's signals to controls and callbacks while enabled. The relay methods drop
 * notices when disabled; a change of data set or of the enabled flag is answered with a full round
 * of notices. Signals go out before the matching callbacks.
 */
#include "platform/datasource.h"

TDataSource::TDataSource(QObject* parent, TDataSet* dataSet) : QObject(parent)
{
    SetDataSet(dataSet);
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == FDataSet)
        return;
    // Without this the previous data set would go on driving the controls.
    for (const auto& connection : FConnections)
        disconnect(connection);
    FConnections.clear();
    FDataSet = dataSet;
    if (dataSet) {
        FConnections.append(connect(dataSet, &TDataSet::StateChanged, this, &TDataSource::relayState));
        FConnections.append(connect(dataSet, &TDataSet::DataChanged, this, &TDataSource::relayData));
        // A record change names no single field, so it is passed on as nullptr.
        FConnections.append(connect(dataSet, &TDataSet::RecordChanged, this, [this] { relayData(nullptr); }));
        FConnections.append(connect(dataSet, &TDataSet::DataSetChanged, this, &TDataSource::relayLayout));
        FConnections.append(connect(dataSet, &TDataSet::UpdateDataRequested, this, [this] {
            if (FEnabled)
                Q_EMIT UpdateData();
        }));
        // Qt clears a QPointer before destroyed is emitted, so the controls already see no data
        // set.
        FConnections.append(connect(dataSet, &QObject::destroyed, this, [this] { relayLayout(); }));
    }
    relayLayout();
}

void TDataSource::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    // Set before announcing, because the controls ask for the state while they react. relayLayout
    // would swallow the notice when disabling.
    FEnabled = enabled;
    // Disabled controls go blank; re-enabled ones catch up with everything they missed.
    announceEverything();
}

TDataSetState TDataSource::State() const
{
    return FEnabled && FDataSet ? FDataSet->State() : TDataSetState::dsInactive;
}

void TDataSource::relayState()
{
    if (!FEnabled)
        return;
    Q_EMIT StateChange();
    if (OnStateChange)
        OnStateChange();
}

void TDataSource::relayData(TField* field)
{
    if (!FEnabled)
        return;
    Q_EMIT DataChange(field);
    if (OnDataChange)
        OnDataChange(field);
}

void TDataSource::relayLayout()
{
    if (FEnabled)
        announceEverything();
}

void TDataSource::announceEverything()
{
    Q_EMIT LayoutChange();
    Q_EMIT StateChange();
    Q_EMIT DataChange(nullptr);
    if (OnStateChange)
        OnStateChange();
    if (OnDataChange)
        OnDataChange(nullptr);
}
