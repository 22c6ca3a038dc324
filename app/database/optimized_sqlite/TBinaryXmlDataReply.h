// The binary form of a data reply: an XML header describing the
// collections and the 24-byte little-endian record, and the records
// themselves appended to the command set's binary data, each collection
// ended by a record of 24 zero bytes. The records are held in memory until
// the reply is sent, so they are capped: past the limit nothing of this
// reply stays and End writes a failure element.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TBINARYXMLDATAREPLY_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TBINARYXMLDATAREPLY_H

#include <cstddef>
#include <string>

#include "database/optimized_sqlite/IDataReply.h"

class IResponse;
class TRecordDataRequest;

class TBinaryXmlDataReply : public IDataReply {
public:
    static constexpr const char *LoggerName = "cv2app.datareply.binary_xml_data_reply";
    static constexpr size_t RecordSize = 24;
    static constexpr size_t DefaultLimitBytes = 64u * 1024u * 1024u;

    TBinaryXmlDataReply(IResponse *response, const TRecordDataRequest *request, std::string *binaryData,
                        size_t limitBytes = DefaultLimitBytes);
    bool Begin() override;
    // False, with a failure element, when the limit was exceeded.
    bool End() override;
    void SetEntity(int entity) override;
    void SetCollection(const char *collection) override;
    void AddSample(TSample *sample) override;

private:
    void Append(const char *record);

    int Entity = 0;
    std::string Collection;
    std::string *BinaryData;
    IResponse *Response;
    const TRecordDataRequest *Request;
    size_t LimitBytes;
    size_t StartSize = 0;
    bool Exceeded = false;
};

#endif
