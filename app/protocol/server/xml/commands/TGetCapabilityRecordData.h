// get_capability_record_data: the stored samples of continuous data of a
// measurement for collections and entities inside one time window, as XML
// ("xml") or as an XML header with 24-byte binary records sent after the
// reply ("binary_xml"). The reply is written while the storage is read.
//
// Positions of collections, entities and format fields come from their id
// attributes; one that is missing, negative or above MaximumPosition fails
// the command before anything is written or grown.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETCAPABILITYRECORDDATA_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETCAPABILITYRECORDDATA_H

#include <memory>

#include "database/optimized_sqlite/IDataReply.h"
#include "protocol/client/TRecordDataRequest.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class TGetCapabilityRecordData : public ABaseFunctionHashCommand<TGetCapabilityRecordData> {
public:
    static const int CommandId = 42;
    static const int MaximumPosition = 255;
    static constexpr const char *LoggerName = "cv2app.protocol.server.xml.command.get_capability_record_data";

    void SetReplyType(const char *text, int length);
    void SetMeasurementName(const char *text, int length);
    void SetMeasurementVersion(const char *text, int length);
    void SetBeginSeconds(const char *text, int length);
    void SetBeginNanoseconds(const char *text, int length);
    void SetEndSeconds(const char *text, int length);
    void SetEndNanoseconds(const char *text, int length);
    void StartField(const char *, int);
    void SetFieldId(const char *text, int length);
    void SetField(const char *text, int length);
    void EndField(const char *, int);
    void StartCollection(const char *, int);
    void SetCollectionId(const char *text, int length);
    void SetCollectionName(const char *text, int length);
    void EndCollection(const char *, int);
    void StartEntity(const char *, int);
    void SetEntityId(const char *text, int length);
    void SetEntity(const char *text, int length);
    void EndEntity(const char *, int);

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *, std::ostream &) override {}
    int GetCommandId() const override { return CommandId; }

private:
    // Reads a position; a bad one refuses the whole request.
    void ReadPosition(const char *text, int length, int &position);
    bool Usable(int position) const { return !Refused && position >= 0 && position <= MaximumPosition; }
    void RefuseUnless(int position);
    TCollectionData *CurrentCollection();

    int FieldPosition = -1;
    int CollectionPosition = -1;
    int EntityPosition = -1;
    bool Refused = false;
    TRecordDataRequest Request;
    std::unique_ptr<IDataReply> Reply;
};

template <>
const TFunctionHashTable<TGetCapabilityRecordData>::TEntry TFunctionHashTable<TGetCapabilityRecordData>::Table[];

#endif
