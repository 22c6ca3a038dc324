// One row per command class; a command issue adds its rows here.
#include "protocol/server/xml/TXmlCommandFactories.h"

#include <mutex>

#include "configuration/TConfiguration.h"
#include "protocol/server/xml/commands/TAddRight.h"
#include "protocol/server/xml/commands/TAddUser.h"
#include "protocol/server/xml/commands/TChangeSecret.h"
#include "protocol/server/xml/commands/TGetCapability.h"
#include "protocol/server/xml/commands/TGetData.h"
#include "protocol/server/xml/commands/TGetEvent.h"
#include "protocol/server/xml/commands/TGetEventList.h"
#include "protocol/server/xml/commands/TGetRights.h"
#include "protocol/server/xml/commands/TGetTrigger.h"
#include "protocol/server/xml/commands/TReleaseResource.h"
#include "protocol/server/xml/commands/TGetUserList.h"
#include "protocol/server/xml/commands/TRemoveRight.h"
#include "protocol/server/xml/commands/TRemoveUser.h"
#include "protocol/server/xml/commands/TRequestCapability.h"

const TCommand::TFactoryRow TXmlCommandFactories::Rows[] = {
    {TAddRight::CommandId, &TAddRight::NewInstance},
    {TRemoveRight::CommandId, &TRemoveRight::NewInstance},
    {TAddUser::CommandId, &TAddUser::NewInstance},
    {TRemoveUser::CommandId, &TRemoveUser::NewInstance},
    {TChangeSecret::CommandId, &TChangeSecret::NewInstance},
    {TGetUserList::CommandId, &TGetUserList::NewInstance},
    {TGetRights::CommandId, &TGetRights::NewInstance},
    {TRequestCapability::CommandId, &TRequestCapability::NewInstance},
    {TGetData::CommandId, &TGetData::NewInstance},
    {TGetEvent::CommandId, &TGetEvent::NewInstance},
    {TGetCapability::CommandId, &TGetCapability::NewInstance},
    {TGetTrigger::CommandId, &TGetTrigger::NewInstance},
    {TReleaseResource::CommandId, &TReleaseResource::NewInstance},
    {TGetEventList::CommandId, &TGetEventList::NewInstance},
    {0, nullptr},
};

void TXmlCommandFactories::InstallInRegistry()
{
    static std::once_flag installed;
    std::call_once(installed, [] { TConfiguration::Instance()->GetCommand()->Install(Rows); });
}
