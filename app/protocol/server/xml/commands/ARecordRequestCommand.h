// The request shared by get_capability_record_list and
// get_trigger_record_data: a measurement and collections, each with its own
// time window and entity numbers, positions counted by element. A request
// with more than MaximumPosition + 1 collections or entities in one
// collection is refused as a whole, before any list grows from it.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_ARECORDREQUESTCOMMAND_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_ARECORDREQUESTCOMMAND_H

#include <cstdint>
#include <string>

#include "core/NumberConversion.h"
#include "protocol/client/TRecordRequest.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

template <class T>
class ARecordRequestCommand : public ABaseFunctionHashCommand<T> {
public:
    static const int MaximumPosition = 255;

    void SetMeasurementName(const char *text, int length) { Request.MeasurementName.assign(text, Size(length)); }
    void SetMeasurementVersion(const char *text, int length) { Request.MeasurementVersion.assign(text, Size(length)); }
    void StartCollection(const char *, int)
    {
        if (++CurrentCollection > MaximumPosition)
            Refused = true;
        CurrentEntity = -1;
    }
    void SetCollectionName(const char *text, int length)
    {
        if (TCollectionRequest *collection = Current())
            collection->Collection.assign(text, Size(length));
    }
    void StartEntity(const char *, int)
    {
        if (++CurrentEntity > MaximumPosition)
            Refused = true;
    }
    void SetEntity(const char *text, int length)
    {
        TCollectionRequest *collection = Current();
        if (collection == nullptr || CurrentEntity < 0)
            return;
        if (collection->Entities.size() <= static_cast<std::size_t>(CurrentEntity))
            collection->Entities.resize(static_cast<std::size_t>(CurrentEntity) + 1, 0);
        int value = 0;
        if (TextToInt(text, length, &value))
            collection->Entities[static_cast<std::size_t>(CurrentEntity)] = value;
    }
    void SetBeginSeconds(const char *text, int length)
    {
        SetTime(text, length, &TCollectionRequest::Begin, &TTimestamp::Seconds);
    }
    void SetBeginNanoseconds(const char *text, int length)
    {
        SetTime(text, length, &TCollectionRequest::Begin, &TTimestamp::Nanoseconds);
    }
    void SetEndSeconds(const char *text, int length)
    {
        SetTime(text, length, &TCollectionRequest::End, &TTimestamp::Seconds);
    }
    void SetEndNanoseconds(const char *text, int length)
    {
        SetTime(text, length, &TCollectionRequest::End, &TTimestamp::Nanoseconds);
    }

protected:
    // An end of 0 s 0 ns leaves the window open.
    void OpenEnds()
    {
        for (TCollectionRequest &collection : Request.Collections)
            if (collection.End.Seconds == 0 && collection.End.Nanoseconds == 0) {
                collection.End.Seconds = 2147483647;
                collection.End.Nanoseconds = 999999999;
            }
    }

    TRecordRequest Request;
    // Set by a position past MaximumPosition: the command fails with code 1.
    bool Refused = false;

private:
    static std::string::size_type Size(int length) { return static_cast<std::string::size_type>(length); }

    TCollectionRequest *Current()
    {
        if (Refused || CurrentCollection < 0)
            return nullptr;
        if (Request.Collections.size() <= static_cast<std::size_t>(CurrentCollection))
            Request.Collections.resize(static_cast<std::size_t>(CurrentCollection) + 1);
        return &Request.Collections[static_cast<std::size_t>(CurrentCollection)];
    }

    // A number that does not convert leaves the stored one.
    void SetTime(const char *text, int length, TTimestamp TCollectionRequest::*time, int32_t TTimestamp::*part)
    {
        TCollectionRequest *collection = Current();
        int value = 0;
        if (collection != nullptr && TextToInt(text, length, &value))
            (collection->*time).*part = value;
    }

    int CurrentCollection = -1;
    int CurrentEntity = -1;
};

// The element paths of the shared request, as rows of T's table.
#define PQ_RECORD_REQUEST_ROWS(T) \
    {"/command/description", &T::SetDescription}, \
    {"/command/measurement/name", &T::SetMeasurementName}, \
    {"/command/measurement/version", &T::SetMeasurementVersion}, \
    {"/command/collection^", &T::StartCollection}, \
    {"/command/collection/name", &T::SetCollectionName}, \
    {"/command/collection/entity^", &T::StartEntity}, \
    {"/command/collection/entity", &T::SetEntity}, \
    {"/command/collection/time/begin/seconds", &T::SetBeginSeconds}, \
    {"/command/collection/time/begin/nanoseconds", &T::SetBeginNanoseconds}, \
    {"/command/collection/time/end/seconds", &T::SetEndSeconds}, \
    {"/command/collection/time/end/nanoseconds", &T::SetEndNanoseconds}

#endif
