// One row per command class; a command issue adds its rows here.
#include "protocol/server/xml/TXmlCommandFactories.h"

#include <mutex>

#include "configuration/TConfiguration.h"
#include "protocol/server/xml/commands/TAddRight.h"
#include "protocol/server/xml/commands/TAddUser.h"
#include "protocol/server/xml/commands/TAdminister.h"
#include "protocol/server/xml/commands/TChangeSecret.h"
#include "protocol/server/xml/commands/TGetCapability.h"
#include "protocol/server/xml/commands/TGetData.h"
#include "protocol/server/xml/commands/TGetDeviceInfo.h"
#include "protocol/server/xml/commands/TGetEvent.h"
#include "protocol/server/xml/commands/TGetEventList.h"
#include "protocol/server/xml/commands/TGetGPS.h"
#include "protocol/server/xml/commands/TGetInstrumentProbeData.h"
#include "protocol/server/xml/commands/TGetRights.h"
#include "protocol/server/xml/commands/TGetTime.h"
#include "protocol/server/xml/commands/TGetTrigger.h"
#include "protocol/server/xml/commands/TGetUserList.h"
#include "protocol/server/xml/commands/TReadDaemonConfiguration.h"
#include "protocol/server/xml/commands/TReadSensorId.h"
#include "protocol/server/xml/commands/TReleaseResource.h"
#include "protocol/server/xml/commands/TRemoveRight.h"
#include "protocol/server/xml/commands/TRemoveUser.h"
#include "protocol/server/xml/commands/TResetDatabase.h"
#include "protocol/server/xml/commands/TSecurityDatabaseCommand.h"
#include "protocol/server/xml/commands/TRequestCapability.h"
#include "protocol/server/xml/commands/TRequestTrigger.h"
#include "protocol/server/xml/commands/TGetBinaryData.h"
#include "protocol/server/xml/commands/TGetConfigure.h"
#include "protocol/server/xml/commands/TGetStatus.h"
#include "protocol/server/xml/commands/TGetTransientConfigure.h"
#include "protocol/server/xml/commands/TManualTrigger.h"
#include "protocol/server/xml/commands/TRegisterInterconnectionTable.h"
#include "protocol/server/xml/commands/TRequestConfigure.h"
#include "protocol/server/xml/commands/TRequestTransientConfigure.h"
#include "protocol/server/xml/commands/TSetGPS.h"
#include "protocol/server/xml/commands/TSetHardwareConfiguration.h"
#include "protocol/server/xml/commands/TSetInstrumentProbeData.h"
#include "protocol/server/xml/commands/TSetTime.h"
#include "protocol/server/xml/commands/TWriteDaemonConfiguration.h"
#include "protocol/server/xml/commands/TGetMeasurement.h"
#include "protocol/server/xml/commands/TGetMeasurementList.h"
#include "protocol/server/xml/commands/TRemoveMeasurement.h"
#include "protocol/server/xml/commands/TSetMeasurement.h"
#include "protocol/server/xml/commands/TChangeMeasurement.h"
#include "protocol/server/xml/commands/TStartMeasurement.h"
#include "protocol/server/xml/commands/TStopMeasurement.h"
#include "protocol/server/xml/commands/TGetCapabilityRecordList.h"
#include "protocol/server/xml/commands/TGetTriggerRecordData.h"
#include "protocol/server/xml/commands/TGetCapabilityRecordData.h"
#include "protocol/server/xml/commands/TWriteSensorId.h"

// Each row pairs the id of a class with the NewInstance of that same class; mixing two classes in
// one row would make an element of one type build the other's command. The table only stores
// function addresses, so no command object exists until a factory is called. Install receives the
// bare array without a count, which is why the closing {0, nullptr} row has to stay last: a row
// placed after it lies beyond the end marker, and without it nothing marks where the table stops.
// A new command needs its header included above and its row before that marker.
const TCommand::TFactoryRow TXmlCommandFactories::Rows[] = {
    {TAddRight::CommandId, &TAddRight::NewInstance},
    {TRemoveRight::CommandId, &TRemoveRight::NewInstance},
    {TAddUser::CommandId, &TAddUser::NewInstance},
    {TRemoveUser::CommandId, &TRemoveUser::NewInstance},
    {TChangeSecret::CommandId, &TChangeSecret::NewInstance},
    {TGetUserList::CommandId, &TGetUserList::NewInstance},
    {TGetRights::CommandId, &TGetRights::NewInstance},
    {TSecurityDatabaseCommand::CommandId, &TSecurityDatabaseCommand::NewInstance},
    {TResetDatabase::CommandId, &TResetDatabase::NewInstance},
    {TAdminister::CommandId, &TAdminister::NewInstance},
    {TRequestCapability::CommandId, &TRequestCapability::NewInstance},
    {TRequestTrigger::CommandId, &TRequestTrigger::NewInstance},
    {TGetData::CommandId, &TGetData::NewInstance},
    {TGetEvent::CommandId, &TGetEvent::NewInstance},
    {TGetCapability::CommandId, &TGetCapability::NewInstance},
    {TGetTrigger::CommandId, &TGetTrigger::NewInstance},
    {TReleaseResource::CommandId, &TReleaseResource::NewInstance},
    {TGetEventList::CommandId, &TGetEventList::NewInstance},
    {TRegisterInterconnectionTable::CommandId, &TRegisterInterconnectionTable::NewInstance},
    {TRequestConfigure::CommandId, &TRequestConfigure::NewInstance},
    {TRequestTransientConfigure::CommandId, &TRequestTransientConfigure::NewInstance},
    {TGetStatus::CommandId, &TGetStatus::NewInstance},
    {TGetConfigure::CommandId, &TGetConfigure::NewInstance},
    {TGetTransientConfigure::CommandId, &TGetTransientConfigure::NewInstance},
    {TGetBinaryData::CommandId, &TGetBinaryData::NewInstance},
    {TManualTrigger::CommandId, &TManualTrigger::NewInstance},
    {TGetTime::CommandId, &TGetTime::NewInstance},
    {TSetTime::CommandId, &TSetTime::NewInstance},
    {TGetDeviceInfo::CommandId, &TGetDeviceInfo::NewInstance},
    {TWriteDaemonConfiguration::CommandId, &TWriteDaemonConfiguration::NewInstance},
    {TReadDaemonConfiguration::CommandId, &TReadDaemonConfiguration::NewInstance},
    {TGetMeasurement::CommandId, &TGetMeasurement::NewInstance},
    {TGetMeasurementList::CommandId, &TGetMeasurementList::NewInstance},
    {TRemoveMeasurement::CommandId, &TRemoveMeasurement::NewInstance},
    {TSetMeasurement::CommandId, &TSetMeasurement::NewInstance},
    {TChangeMeasurement::CommandId, &TChangeMeasurement::NewInstance},
    {TStartMeasurement::CommandId, &TStartMeasurement::NewInstance},
    {TStopMeasurement::CommandId, &TStopMeasurement::NewInstance},
    {TGetCapabilityRecordList::CommandId, &TGetCapabilityRecordList::NewInstance},
    {TGetTriggerRecordData::CommandId, &TGetTriggerRecordData::NewInstance},
    {TGetCapabilityRecordData::CommandId, &TGetCapabilityRecordData::NewInstance},
    {TSetHardwareConfiguration::CommandId, &TSetHardwareConfiguration::NewInstance},
    {TSetGPS::CommandId, &TSetGPS::NewInstance},
    {TGetGPS::CommandId, &TGetGPS::NewInstance},
    {TSetInstrumentProbeData::CommandId, &TSetInstrumentProbeData::NewInstance},
    {TGetInstrumentProbeData::CommandId, &TGetInstrumentProbeData::NewInstance},
    {TReadSensorId::CommandId, &TReadSensorId::NewInstance},
    {TWriteSensorId::CommandId, &TWriteSensorId::NewInstance},
    {0, nullptr},
};

// Fills the command table that the configuration singleton hands out. It may be called any number
// of times and from several threads: the first call that completes does the work, and later ones
// return without touching the table. Whichever caller returns normally can rely on the rows having
// been installed, even if another thread installed them. GetCommand must already return a usable
// table at the first call, because its result is used unchecked.
void TXmlCommandFactories::InstallInRegistry()
{
    // One flag for the whole process, since it is static inside the function; an automatic
    // variable would be new on each call and would let every call install again. It is never
    // reset, so if the registry later handed out a different command table, that one would not
    // receive the rows from here.
    static std::once_flag installed;
    // If two threads arrive together, one runs the lambda while the other waits inside call_once,
    // then returns with the rows in place. An exception from the lambda leaves the flag unset and
    // reaches the caller, so the next call tries again. The lambda must not lead back into
    // InstallInRegistry, as a nested call_once on the same flag cannot complete. Rows is a static
    // member, so nothing needs capturing.
    std::call_once(installed, [] { TConfiguration::Instance()->GetCommand()->Install(Rows); });
}
