// get_capability_record_list: the stored records (index rows) of continuous
// data of a measurement, by collection and entity, inside each collection's
// time window. The PC reads the reply as text patterns, so its lines are
// exactly as they have always been.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETCAPABILITYRECORDLIST_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETCAPABILITYRECORDLIST_H

#include "protocol/client/TRecordListData.h"
#include "protocol/server/xml/commands/ARecordRequestCommand.h"

class TGetCapabilityRecordList : public ARecordRequestCommand<TGetCapabilityRecordList> {
public:
    static const int CommandId = 40;

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    TRecordListData Result;
};

template <>
const TFunctionHashTable<TGetCapabilityRecordList>::TEntry TFunctionHashTable<TGetCapabilityRecordList>::Table[];

#endif
