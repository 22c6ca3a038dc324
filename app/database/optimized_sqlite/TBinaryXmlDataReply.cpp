/*
 * Writes a data reply in two streams: Begin sends the XML header through the response, while
 * samples become fixed-size records at the end of the shared binary data. Collection and entity
 * are set before the samples they apply to, since each record carries the entity current at that
 * moment. Exceeding the limit or failing to spool sets a flag that stays set, cuts the binary data
 * back to where this reply began and drops everything that follows. End closes the last collection
 * and turns either flag into a failure element.
 */
#include "database/optimized_sqlite/TBinaryXmlDataReply.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "core/IResponse.h"
#include "core/TLog.h"
#include "core/TSpooledBytes.h"
#include "database/optimized_sqlite/TXmlText.h"
#include "protocol/client/TRecordDataRequest.h"
#include "protocol/client/TSample.h"

namespace {

#if !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
// Lowest byte first, whatever the host's order: 0x01020304 in 4 bytes becomes 04 03 02 01.
void PutLittleEndian(char *to, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        to[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}
#endif

// One record: the entity, then the sample's value, seconds, nanoseconds and
// status. Inline, so the loop over a run of samples makes no call per record.
inline void EncodeRecord(uint32_t entity, const TSample &sample, char *record)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The packed sample holds its fields in the record's order and the
    // host's order is the record's: the sample's 20 bytes go as they are.
    static_assert(sizeof(TSample) + 4 == TBinaryXmlDataReply::RecordSize,
                  "a record is the entity and the packed sample");
    std::memcpy(record, &entity, 4);
    std::memcpy(record + 4, &sample, sizeof(TSample));
#else
    uint64_t value;
    // Copies the bit pattern of the double into an integer so that it can be shifted; a cast would
    // convert the number instead.
    std::memcpy(&value, &sample.Value, sizeof value);
    PutLittleEndian(record, entity, 4);
    PutLittleEndian(record + 4, value, 8);
    PutLittleEndian(record + 12, static_cast<uint32_t>(sample.Seconds), 4);
    PutLittleEndian(record + 16, static_cast<uint32_t>(sample.Nanoseconds), 4);
    PutLittleEndian(record + 20, static_cast<uint32_t>(sample.Status), 4);
#endif
}

}  // namespace

TBinaryXmlDataReply::TBinaryXmlDataReply(IResponse *response, const TRecordDataRequest *request,
                                         TSpooledBytes *binaryData, size_t limitBytes)
    : BinaryData(binaryData), Response(response), Request(request), LimitBytes(limitBytes)
{
    // The binary data may already hold bytes that are not this reply's. The limit is measured from
    // here, and a cut-back never goes below it.
    if (BinaryData != nullptr)
        StartSize = BinaryData->Size();
}

bool TBinaryXmlDataReply::Begin()
{
    std::ostringstream text;
    text << "      <success/>\n      <measurement>\n        <name>" << XmlEscaped(Request->MeasurementName)
         << "</name>\n        <version>" << XmlEscaped(Request->MeasurementVersion)
         << "</version>\n      </measurement>\n";
    // Every collection gets the same window, that of the request; its id is its position in the
    // request, from 0.
    for (size_t i = 0; i < Request->Collections.size(); ++i) {
        text << "      <collection id='" << i << "'>\n        <name>" << XmlEscaped(Request->Collections[i].Collection)
             << "</name>\n        <begin>\n          <seconds>" << Request->Begin.Seconds
             << "</seconds>\n          <nanoseconds>" << Request->Begin.Nanoseconds
             << "</nanoseconds>\n        </begin>\n        <end>\n          <seconds>" << Request->End.Seconds
             << "</seconds>\n          <nanoseconds>" << Request->End.Nanoseconds
             << "</nanoseconds>\n        </end>\n      </collection>\n";
    }
    // Must match EncodeRecord in order and width, as this is the description the reader decodes
    // by: 4 + 8 + 4 + 4 + 4 = 24 bytes, the RecordSize.
    static const struct {
        const char *name, *type;
        int bytes;
    } fields[] = {{"Entity", "int", 4}, {"Value", "double", 8}, {"Seconds", "int", 4}, {"Nanoseconds", "int", 4},
                  {"Status", "int", 4}};
    text << "      <protocol_spec>Binary</protocol_spec>\n      <binary_spec>\n";
    for (int id = 0; id < 5; ++id)
        text << "        <field id='" << id << "'>\n          <name>" << fields[id].name << "</name>\n          <type>"
             << fields[id].type << "</type>\n          <bytes>" << fields[id].bytes
             << "</bytes>\n          <endian>little</endian>\n        </field>\n";
    text << "      </binary_spec>\n";
    return Response->Write(text.str());
}

// Takes all the records or none. After a first failure it does nothing, so callers need not test
// the result of each call.
void TBinaryXmlDataReply::Append(const char *records, size_t count)
{
    if (Exceeded || SpoolFailed)
        return;
    // Terminators count towards the limit too. The default of 67108864 bytes holds 2796202 records
    // (67108848 bytes); the 16 bytes left over are too few for another.
    if (BinaryData->Size() - StartSize + count * RecordSize > LimitBytes) {
        // Half a download is worse than none: the PC asks again for less.
        Exceeded = true;
        BinaryData->Truncate(StartSize);
        return;
    }
    if (!BinaryData->Append(records, count * RecordSize)) {
        SpoolFailed = true;
        BinaryData->Truncate(StartSize);
    }
}

void TBinaryXmlDataReply::SetCollection(const char *collection)
{
    // An empty name means no collection has been opened yet, so the first call writes no
    // terminator. Later calls close the collection before, even when the same name is given again.
    if (!Collection.empty() && BinaryData != nullptr) {
        char terminator[RecordSize] = {};
        Append(terminator, 1);
    }
    Collection = collection;
}

void TBinaryXmlDataReply::SetEntity(int entity)
{
    Entity = entity;
}

void TBinaryXmlDataReply::Encode(const TSample &sample, char *record) const
{
    EncodeRecord(static_cast<uint32_t>(Entity), sample, record);
}

void TBinaryXmlDataReply::AddSample(TSample *sample)
{
    if (BinaryData == nullptr) {
        TLog::To(LoggerName, TLog::WARN,
                 [](std::ostream &text) { text << "Data was not stored to Blob"; });
        return;
    }
    char record[RecordSize];
    Encode(*sample, record);
    Append(record, 1);
}

void TBinaryXmlDataReply::AddSamples(TSample *samples, int count)
{
    if (BinaryData == nullptr) {
        // The base class passes the samples one by one to AddSample, which logs the warning for
        // each and stores nothing.
        IDataReply::AddSamples(samples, count);
        return;
    }
    while (count > 0 && !Exceeded && !SpoolFailed) {
        // Not even one more record fits although samples remain, so the whole reply is given up,
        // including the records already committed.
        if (BinaryData->Size() - StartSize + RecordSize > LimitBytes) {
            Exceeded = true;
            BinaryData->Truncate(StartSize);
            return;
        }
        // The records are encoded straight into the spool's memory while it
        // has room, so each sample is copied once on its way to the wire.
        std::size_t room = std::min(static_cast<std::size_t>(count) * RecordSize,
                                    LimitBytes - (BinaryData->Size() - StartSize));
        // The count of records is worked out from room as it stands after this call, not from the
        // size asked for.
        char *to = BinaryData->Room(room);
        // Rounds down to whole records. With 100 bytes left under the limit, all of them granted,
        // and 5 samples waiting, 4 records (96 bytes) are written; the next turn finds 4 bytes
        // left and marks the reply as exceeded.
        const int fit = static_cast<int>(room / RecordSize);
        if (to == nullptr || fit == 0) {
            // Without room for a whole record in memory, up to 256 records are encoded on the
            // stack and go through Append. If that fails it sets a flag, which ends the loop.
            char records[BatchRecords * RecordSize];
            const int batch = count < BatchRecords ? count : BatchRecords;
            for (int i = 0; i < batch; ++i)
                Encode(samples[i], records + static_cast<size_t>(i) * RecordSize);
            Append(records, static_cast<size_t>(batch));
            samples += batch;
            count -= batch;
            continue;
        }
        const uint32_t entity = static_cast<uint32_t>(Entity);
        for (int i = 0; i < fit; ++i)
            EncodeRecord(entity, samples[i], to + static_cast<size_t>(i) * RecordSize);
        // Commits only the bytes of whole records, which can be fewer than the room obtained. It
        // has to come before the next turn, which reads Size again to find what is left.
        BinaryData->Commit(static_cast<size_t>(fit) * RecordSize);
        samples += fit;
        count -= fit;
    }
}

bool TBinaryXmlDataReply::End()
{
    // Naming the current collection again writes its terminator; with no collection opened,
    // nothing is written. This terminator can itself pass the limit or fail to spool, so the flags
    // are tested only afterwards.
    SetCollection(Collection.c_str());
    if (!Exceeded && !SpoolFailed)
        return true;
    std::ostringstream text;
    // The id of the failure to retrieve capability data, in the form the
    // command protocol gives its own failures, so the PC reads it alike.
    if (Exceeded)
        text << "      <failure id='15'>The data exceed the limit of " << LimitBytes
             << " bytes of one reply; ask for fewer collections or a shorter time</failure>\n";
    else
        text << "      <failure id='15'>The data could not be spooled for sending; the recorder's disk may be "
                "full</failure>\n";
    Response->Write(text.str());
    return false;
}
