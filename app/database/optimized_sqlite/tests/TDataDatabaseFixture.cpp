/*
 * Builds the records the database tests store and implements the recording reply and the fixture's
 * set-up steps. The small builders fill in fixed defaults, so a test names just the values it
 * cares about. StartWithTrigger stores a starting run and hands over to AddTrigger, which stores a
 * trigger with one action and returns the id the database wrote back. The version is "1"
 * throughout these steps, as it is in SampleRequest.
 */
#include "TDataDatabaseFixture.h"

TMeasurementInfo Measurement(const std::string &name, const std::string &version, const std::string &state)
{
    TMeasurementInfo run;
    run.Name = name;
    run.Version = version;
    run.State = state;
    run.StartTime.Seconds = 1000;
    return run;
}

TCapabilityData Capability(int handle, const std::string &collection, int entity)
{
    TCapabilityData capability;
    capability.Handle = handle;
    capability.DatabaseFlag = true;
    capability.Collection = collection;
    capability.Entity = entity;
    return capability;
}

TTimestamp Time(int seconds, int nanoseconds)
{
    TTimestamp time;
    time.Seconds = seconds;
    time.Nanoseconds = nanoseconds;
    return time;
}

TEventData Event(int triggerId, int seconds, int nanoseconds, double value)
{
    TEventData event;
    event.TriggerId = triggerId;
    event.TriggerType = TTriggerData::Level;
    event.Start = Time(seconds, nanoseconds);
    // 0.6 s, so an event starting at 200 s and 7 ns ends at 200 s and 600000007 ns.
    event.Duration = Time(0, 600000000);
    event.Value = value;
    return event;
}

TRecordDataRequest SampleRequest(const std::string &name, TTimestamp begin, TTimestamp end,
                                 const std::vector<std::string> &collections)
{
    TRecordDataRequest request;
    request.MeasurementName = name;
    request.MeasurementVersion = "1";
    request.Begin = begin;
    request.End = end;
    for (const std::string &collection : collections) {
        request.Collections.emplace_back();
        request.Collections.back().Collection = collection;
    }
    return request;
}

void TRecordingReply::SetEntity(int entity)
{
    Entity = entity;
    Calls.push_back("E" + std::to_string(entity));
}

void TRecordingReply::SetCollection(const char *collection)
{
    Collection = collection;
    // The letters C and E keep collections and entities apart in one ordered list: collection a
    // followed by entity 1 reads "Ca", "E1".
    Calls.push_back(std::string("C") + collection);
}

void TRecordingReply::AddSample(TSample *sample)
{
    // A sample carries no collection or entity of its own here, so it is filed under the ones
    // announced last.
    Samples.push_back({Collection, Entity, sample->Value, sample->Seconds});
}

int DataDatabase::StartWithTrigger(const std::string &name, const std::string &collection, int entity)
{
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(Database->StoreMeasurement(Measurement(name, "1", "starting")));
    // Trigger handle 5 and capability handle 7 are the numbers the tests look for later.
    return AddTrigger(name, 5, collection, entity, 7);
}

int DataDatabase::AddTrigger(const std::string &name, int handle, const std::string &collection, int entity,
                             int capabilityHandle)
{
    std::vector<TTriggerData> triggers(1);
    triggers[0].TriggerHandle = handle;
    triggers[0].DatabaseFlag = true;
    triggers[0].Type = TTriggerData::Level;
    triggers[0].Collection = collection;
    triggers[0].Entity = entity;
    triggers[0].Actions.resize(1);
    // Assigns just the capability part of the action and leaves its other fields as they were.
    static_cast<TCapabilityData &>(triggers[0].Actions[0]) = Capability(capabilityHandle, collection, entity);
    EXPECT_TRUE(Database->StoreTriggers(triggers, name.c_str(), "1"));
    EXPECT_GT(triggers[0].TriggerId, 0);
    EXPECT_GT(triggers[0].Actions[0].CapabilityId, 0);
    return triggers[0].TriggerId;
}
