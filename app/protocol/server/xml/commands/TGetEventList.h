// get_event_list: the events the daemon holds, read with hold (they stay
// there), one per collection and entity of their triggers in the active
// measurement, optionally only for the requested collections and entities.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETEVENTLIST_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETEVENTLIST_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "protocol/client/TEventData.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class TGetEventList : public ABaseFunctionHashCommand<TGetEventList> {
public:
    static const int CommandId = 50;

    class TCollectionFilter {
    public:
        std::string Name;
        std::vector<int32_t> Entities;
    };
    typedef std::map<std::string, std::map<int32_t, std::unique_ptr<TEventData>>> TEvents;

    void StartCollection(const char *, int);
    void SetCollectionName(const char *text, int length);
    void StartEntity(const char *, int);
    void SetEntity(const char *text, int length);

    // The events' part of the reply (the lines after the success element).
    static void WriteEvents(const TEvents &events, std::ostream &reply);

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    bool IsRequested(const std::string &collection, int32_t entity) const;
    TCollectionFilter *CurrentFilter();

    int CurrentCollection = -1;
    int CurrentEntity = -1;
    std::vector<TCollectionFilter> Collections;
    TEvents Events;
};

template <>
const TFunctionHashTable<TGetEventList>::TEntry TFunctionHashTable<TGetEventList>::Table[];

#endif
