// The binary form of a data reply: an XML header describing the
// collections and the 24-byte little-endian record, and the records
// themselves appended to the command set's binary data, each collection
// ended by a record of 24 zero bytes. The binary data spools to disk past
// its memory part; the records are capped all the same, and past the cap
// (or when the spool cannot take them) nothing of this reply stays and End
// writes a failure element: the PC reads entity 0 as the end of a group and
// never the XML status, so a cut-off reply must hold no records at all.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TBINARYXMLDATAREPLY_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TBINARYXMLDATAREPLY_H

#include <cstddef>
#include <string>

#include "database/optimized_sqlite/IDataReply.h"

class IResponse;
class TRecordDataRequest;
class TSpooledBytes;

class TBinaryXmlDataReply : public IDataReply {
public:
    static constexpr const char *LoggerName = "cv2app.datareply.binary_xml_data_reply";
    static constexpr size_t RecordSize = 24;
    static constexpr size_t DefaultLimitBytes = 64u * 1024u * 1024u;

    TBinaryXmlDataReply(IResponse *response, const TRecordDataRequest *request, TSpooledBytes *binaryData,
                        size_t limitBytes = DefaultLimitBytes);
    bool Begin() override;
    // False, with a failure element, when the limit was exceeded.
    bool End() override;
    void SetEntity(int entity) override;
    void SetCollection(const char *collection) override;
    void AddSample(TSample *sample) override;
    void AddSamples(TSample *samples, int count) override;

private:
    // Records encoded on the stack before one append to the spool.
    static constexpr int BatchRecords = 256;

    void Encode(const TSample &sample, char *record) const;
    void Append(const char *records, size_t count);

    int Entity = 0;
    std::string Collection;
    TSpooledBytes *BinaryData;
    IResponse *Response;
    const TRecordDataRequest *Request;
    size_t LimitBytes;
    size_t StartSize = 0;
    bool Exceeded = false;
    // The spool could not take the records (a full disk).
    bool SpoolFailed = false;
};

#endif
