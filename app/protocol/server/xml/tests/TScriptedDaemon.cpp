/*
 * Plays the daemon from a TDaemonScript that all clients of a test share. Nearly every call first
 * notes its request as a line of text, then answers from the script's maps, lists and flags.
 * Registration takes two steps: the request queues a record in this client, and the finish call
 * pairs the oldest record with the next scripted reply and stores it under the new handle. The
 * queues and the event cursor belong to one client, while handles, events and notes are seen by
 * all of them.
 */
#include "TScriptedDaemon.h"

#include <algorithm>

int TDaemonScript::Count(const std::string &operation) const
{
    int count = 0;
    // The blank after the operation is part of the comparison, so "register" counts "register 3 0"
    // but not "register_trigger 6 0".
    for (const std::string &request : Requests)
        count += request.compare(0, operation.size() + 1, operation + " ") == 0 ? 1 : 0;
    return count;
}

TScriptedDaemon::TScriptedDaemon(std::shared_ptr<TDaemonScript> script) : Script(std::move(script))
{
    // Counts clients made. The member is used because the parameter has been moved from.
    ++Script->Connections;
}

bool TScriptedDaemon::RequestRegisterCapability(const TCapabilityData &capability)
{
    Script->Requests.push_back("register " + std::to_string(capability.Type) + " " +
                               std::to_string(capability.Channel));
    Pending.push_back(capability);
    return true;
}

bool TScriptedDaemon::FinishRegisterCapability(int &handle)
{
    // With no waiting record or no scripted reply the call fails and takes nothing from either
    // queue.
    if (Pending.empty() || Script->RegistrationReplies.empty())
        return false;
    TCapabilityData capability = Pending.front();
    Pending.pop_front();
    const int reply = Script->RegistrationReplies.front();
    Script->RegistrationReplies.pop_front();
    // A refusal has already used up both the record and its reply, so the next finish call goes on
    // with the following pair.
    if (reply == 0)
        return false;
    handle = reply;
    capability.Handle = reply;
    Script->Capabilities[reply] = capability;
    return true;
}

bool TScriptedDaemon::ReadCapability(int handle, int access, TCapabilityData &capability)
{
    Script->Requests.push_back("read_capability " + std::to_string(handle) + " " + std::to_string(access));
    auto found = Script->Capabilities.find(handle);
    if (found == Script->Capabilities.end())
        return false;
    // The script's record overwrites the caller's whole record, so the handle that was asked for
    // is saved first.
    const int asked = capability.Handle;
    capability = found->second;
    // By id the daemon does not send the id back.
    if (access == 4)
        capability.Handle = asked;
    return true;
}

bool TScriptedDaemon::ReadTrigger(int handle, int access, TTriggerData &trigger)
{
    Script->Requests.push_back("read_trigger " + std::to_string(handle) + " " + std::to_string(access));
    auto found = Script->Triggers.find(handle);
    if (found == Script->Triggers.end())
        return false;
    const int asked = trigger.TriggerHandle;
    trigger = found->second;
    if (access == 4)
        trigger.TriggerHandle = asked;
    return true;
}

bool TScriptedDaemon::RequestRegisterTrigger(const TTriggerData &trigger)
{
    // An unsent request leaves no note and queues nothing.
    if (!Script->SendTriggers)
        return false;
    std::string request = "register_trigger " + std::to_string(trigger.Type) + " " + std::to_string(trigger.Channel);
    // Operands follow type and channel: type 6 on channel 0 with operands 4 and 12 is noted as
    // "register_trigger 6 0 4 12".
    for (int32_t item : trigger.CompoundData.Operands)
        request += " " + std::to_string(item);
    Script->Requests.push_back(request);
    // The caller's record holds this very client: a copy that kept it would
    // keep the client alive by itself once a request goes unanswered.
    PendingTriggers.push_back(trigger);
    PendingTriggers.back().Daemon.reset();
    return true;
}

bool TScriptedDaemon::FinishRegisterTrigger(int &handle)
{
    // The replies are shared with capabilities, so a test lists them in the order in which the
    // finish calls come.
    if (PendingTriggers.empty() || Script->RegistrationReplies.empty())
        return false;
    TTriggerData trigger = PendingTriggers.front();
    PendingTriggers.pop_front();
    const int reply = Script->RegistrationReplies.front();
    Script->RegistrationReplies.pop_front();
    if (reply == 0)
        return false;
    handle = reply;
    trigger.TriggerHandle = reply;
    Script->Triggers[reply] = trigger;
    return true;
}

bool TScriptedDaemon::ReleaseResource(int handle)
{
    Script->Requests.push_back("release " + std::to_string(handle));
    // A refused handle keeps its records. Any other handle succeeds, even one that was never
    // registered, as erasing a missing key does nothing.
    if (std::find(Script->Refused.begin(), Script->Refused.end(), handle) != Script->Refused.end())
        return false;
    Script->Capabilities.erase(handle);
    Script->Triggers.erase(handle);
    return true;
}

bool TScriptedDaemon::ReadData(int handle, int access, int count, const TTimestamp &time, TReadData &block)
{
    // Seconds and nanoseconds are joined without padding: 99 s and 7 ns are noted as "99.7", which
    // is not a decimal fraction.
    Script->Requests.push_back("read_data " + std::to_string(handle) + " " + std::to_string(access) + " " +
                               std::to_string(count) + " " + std::to_string(time.Seconds) + "." +
                               std::to_string(time.Nanoseconds));
    // Only the handle selects the block; access, count and time are noted but do not change the
    // answer.
    auto found = Script->Data.find(handle);
    if (found == Script->Data.end())
        return false;
    block = found->second;
    return true;
}

bool TScriptedDaemon::ReadEvent(int access, int handle, const TTimestamp &, TEventData &event, bool hold)
{
    Script->Requests.push_back("read_event " + std::to_string(handle) + " " + std::to_string(access) +
                               (hold ? " hold" : ""));
    // Access 4 takes the event with the given id, 1 the first one and 3 the next after the cursor.
    // Any other access finds nothing. With events 1, 2 and 3, access 1 gives 1 and access 3 then
    // gives 2.
    std::map<int, TEventData>::iterator found = Script->Events.end();
    if (access == 4)
        found = Script->Events.find(handle);
    else if (access == 1)
        found = Script->Events.begin();
    else if (access == 3)
        found = Script->Events.upper_bound(EventCursor);
    if (found == Script->Events.end())
        return false;
    // The cursor keeps the id and not an iterator, so it still works after the event is erased
    // below. Reads by id move it too.
    EventCursor = found->first;
    event = found->second;
    if (!hold)
        Script->Events.erase(found);
    return true;
}

bool TScriptedDaemon::WriteInterconnectionTable(const TInterconnectionTableData &table)
{
    Script->Requests.push_back("write_table " + std::to_string(table.Channels));
    // A refused write leaves the stored table as it was, though the request is still noted.
    if (Script->AcceptWrites)
        Script->Table = table;
    return Script->AcceptWrites;
}

bool TScriptedDaemon::WriteConfiguration(const TConfigureData &configuration)
{
    Script->Requests.push_back("write_configuration " + std::to_string(configuration.Mode));
    if (Script->AcceptWrites)
        Script->Configuration = configuration;
    return Script->AcceptWrites;
}

bool TScriptedDaemon::ReadConfiguration(TConfigureData &configuration)
{
    Script->Requests.push_back("read_configuration 0");
    configuration = Script->Configuration;
    return true;
}

bool TScriptedDaemon::WriteTransientConfiguration(const TTransientConfigurationData &configuration)
{
    Script->Requests.push_back("write_transient " + std::to_string(configuration.SampleRate));
    if (Script->AcceptWrites)
        Script->TransientConfiguration = configuration;
    return Script->AcceptWrites;
}

bool TScriptedDaemon::ReadTransientConfiguration(TTransientConfigurationData &configuration)
{
    Script->Requests.push_back("read_transient 0");
    configuration = Script->TransientConfiguration;
    return true;
}

bool TScriptedDaemon::ReadStatus(TIECDaemonStatus &status)
{
    Script->Requests.push_back("read_status 0");
    // When the status is unavailable the caller's record is left untouched.
    if (Script->StatusAvailable)
        status = Script->Status;
    return Script->StatusAvailable;
}

bool TScriptedDaemon::ManualTrigger(int &handle)
{
    Script->Requests.push_back("manual_trigger " + std::to_string(handle));
    // The handle is only looked up; the reference parameter is not changed.
    return std::find(Script->ManualTriggers.begin(), Script->ManualTriggers.end(), handle) !=
           Script->ManualTriggers.end();
}
