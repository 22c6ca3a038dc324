/*
 * Collects a request for stored samples through path callbacks and streams the answer while the
 * storage is being read. The start callbacks clear the current position, the id callbacks set it,
 * the text callbacks store a value there, and the end callbacks refuse the request if no valid
 * position was given. Process then checks the request, picks the reply writer by reply type and
 * lets the database feed it between Begin and End. The refusal flag is shared by the callbacks and
 * Process; once set, it stops further growth of the lists and makes Process fail.
 */
#include "protocol/server/xml/commands/TGetCapabilityRecordData.h"

#include "core/IErrorMessage.h"
#include "core/NumberConversion.h"
#include "core/TLog.h"
#include "database/optimized_sqlite/IDatabase.h"
#include "database/optimized_sqlite/TBinaryXmlDataReply.h"
#include "database/optimized_sqlite/TXmlDataReply.h"

typedef TGetCapabilityRecordData C;

// The suffix selects the event: ^ the start of an element, @id its attribute, $ its end, and a
// bare path its text. The positions rely on these events arriving in the order start, id, text,
// end. The null pair closes the table.
template <> const TFunctionHashTable<C>::TEntry TFunctionHashTable<C>::Table[] = {
    {"/command/description", &C::SetDescription},
    {"/command/reply_type", &C::SetReplyType},
    {"/command/measurement/name", &C::SetMeasurementName},
    {"/command/measurement/version", &C::SetMeasurementVersion},
    {"/command/time/begin/seconds", &C::SetBeginSeconds},
    {"/command/time/begin/nanoseconds", &C::SetBeginNanoseconds},
    {"/command/time/end/seconds", &C::SetEndSeconds},
    {"/command/time/end/nanoseconds", &C::SetEndNanoseconds},
    {"/command/format_spec/field^", &C::StartField},
    {"/command/format_spec/field@id", &C::SetFieldId},
    {"/command/format_spec/field", &C::SetField},
    {"/command/format_spec/field$", &C::EndField},
    {"/command/collection^", &C::StartCollection},
    {"/command/collection@id", &C::SetCollectionId},
    {"/command/collection/name", &C::SetCollectionName},
    {"/command/collection$", &C::EndCollection},
    {"/command/collection/entity^", &C::StartEntity},
    {"/command/collection/entity@id", &C::SetEntityId},
    {"/command/collection/entity", &C::SetEntity},
    {"/command/collection/entity$", &C::EndEntity},
    {nullptr, nullptr},
};

namespace {

const int InvalidResponseType = 46;
const int UnableToRetrieveCapabilityData = 15;

std::string::size_type Size(int length)
{
    return static_cast<std::string::size_type>(length);
}

// Text that is not a number leaves the target as it was, so a default or an earlier value
// survives.
void ReadInt(const char *text, int length, int32_t &target)
{
    int value = 0;
    if (TextToInt(text, length, &value))
        target = value;
}

}  // namespace

void C::SetReplyType(const char *text, int length)
{
    Request.ReplyType.assign(text, Size(length));
}

void C::SetMeasurementName(const char *text, int length)
{
    Request.MeasurementName.assign(text, Size(length));
}

void C::SetMeasurementVersion(const char *text, int length)
{
    Request.MeasurementVersion.assign(text, Size(length));
}

void C::SetBeginSeconds(const char *text, int length)
{
    ReadInt(text, length, Request.Begin.Seconds);
}

void C::SetBeginNanoseconds(const char *text, int length)
{
    ReadInt(text, length, Request.Begin.Nanoseconds);
}

void C::SetEndSeconds(const char *text, int length)
{
    ReadInt(text, length, Request.End.Seconds);
}

void C::SetEndNanoseconds(const char *text, int length)
{
    ReadInt(text, length, Request.End.Nanoseconds);
}

// Unreadable text becomes -1, which RefuseUnless rejects just like a negative id.
void C::ReadPosition(const char *text, int length, int &position)
{
    int value = -1;
    position = TextToInt(text, length, &value) ? value : -1;
    RefuseUnless(position);
}

// Accepts 0 to 255. The flag is set here and not cleared again, so one bad position spoils the
// request even if later ones are good.
void C::RefuseUnless(int position)
{
    if (position < 0 || position > MaximumPosition)
        Refused = true;
}

// Each element starts without a position: an element without an id
// attribute must not land on its predecessor's.
void C::StartField(const char *, int)
{
    FieldPosition = -1;
}

void C::SetFieldId(const char *text, int length)
{
    ReadPosition(text, length, FieldPosition);
}

// Grows the list up to the position: id 3 in an empty list makes four fields, with 0 to 2 left
// empty. A repeated id overwrites the earlier text.
void C::SetField(const char *text, int length)
{
    if (!Usable(FieldPosition))
        return;
    if (Request.FormatFields.size() <= static_cast<std::size_t>(FieldPosition))
        Request.FormatFields.resize(static_cast<std::size_t>(FieldPosition) + 1);
    Request.FormatFields[static_cast<std::size_t>(FieldPosition)].assign(text, Size(length));
}

// Catches the element without an id: its position is still the -1 from StartField.
void C::EndField(const char *, int)
{
    RefuseUnless(FieldPosition);
}

void C::StartCollection(const char *, int)
{
    CollectionPosition = -1;
    EntityPosition = -1;
}

void C::SetCollectionId(const char *text, int length)
{
    ReadPosition(text, length, CollectionPosition);
    EntityPosition = -1;
}

// Creates the collection on first use, so a collection element with neither name nor entity text
// adds nothing to the request. The pointer goes into a vector and may dangle once a later call
// grows it, so fetch it anew for each callback.
TCollectionData *C::CurrentCollection()
{
    if (!Usable(CollectionPosition))
        return nullptr;
    if (Request.Collections.size() <= static_cast<std::size_t>(CollectionPosition))
        Request.Collections.resize(static_cast<std::size_t>(CollectionPosition) + 1);
    return &Request.Collections[static_cast<std::size_t>(CollectionPosition)];
}

void C::SetCollectionName(const char *text, int length)
{
    if (TCollectionData *collection = CurrentCollection())
        collection->Collection.assign(text, Size(length));
}

void C::EndCollection(const char *, int)
{
    RefuseUnless(CollectionPosition);
}

void C::StartEntity(const char *, int)
{
    EntityPosition = -1;
}

void C::SetEntityId(const char *text, int length)
{
    ReadPosition(text, length, EntityPosition);
}

// Needs both positions to be valid. Slots skipped over are filled with 0, and a new slot also
// stays 0 if its text is not a number.
void C::SetEntity(const char *text, int length)
{
    if (!Usable(EntityPosition))
        return;
    TCollectionData *collection = CurrentCollection();
    if (collection == nullptr)
        return;
    if (collection->Entities.size() <= static_cast<std::size_t>(EntityPosition))
        collection->Entities.resize(static_cast<std::size_t>(EntityPosition) + 1, 0);
    ReadInt(text, length, collection->Entities[static_cast<std::size_t>(EntityPosition)]);
}

void C::EndEntity(const char *, int)
{
    RefuseUnless(EntityPosition);
}

bool C::Process(IExecutionContext *context, int &code, std::string &text)
{
    // Code 1 (preset): a bad position, or no collection at all (the
    // storage's sample query refuses an empty request).
    if (Refused || Request.Collections.empty())
        return false;
    IResponse *response = context->GetResponseInterface();
    TSpooledBytes *binary = context->GetBinaryDataObject();
    // A start command set has neither a requester to stream samples to nor
    // a channel for the records.
    if (response == nullptr || binary == nullptr) {
        code = InvalidResponseType;
        return false;
    }
    // An end of zero in both parts means no upper limit. It becomes the largest 32-bit second with
    // the last nanosecond, so that the time window stays open instead of ending at zero.
    if (Request.End.Seconds == 0 && Request.End.Nanoseconds == 0) {
        Request.End.Seconds = 2147483647;
        Request.End.Nanoseconds = 999999999;
    }
    // Both writers get the address of Request, so Request must stay alive and in place as long as
    // Reply. As members, they are destroyed in reverse order of declaration, Reply first.
    if (Request.ReplyType == "binary_xml") {
        Reply.reset(new TBinaryXmlDataReply(
            response, &Request, binary,
            static_cast<size_t>(TConfiguration::Instance()->GetValues().Limits.BinaryReplyBytes)));
    } else if (Request.ReplyType == "xml") {
        Reply.reset(new TXmlDataReply(response, &Request));
    } else {
        TLog::To(LoggerName, TLog::ERROR, [](std::ostream &out) {
            out << "Unable to retrieve record data since user did not specify (proper) reply type";
        });
        code = InvalidResponseType;
        return false;
    }
    // Has to come before the query, because the database passes its rows straight to the reply.
    // The request and reply type are therefore checked above, before any output.
    Reply->Begin();
    IDatabase *database = TConfiguration::Instance()->GetDataDatabase();
    bool result = database != nullptr && database->GetCapabilityData(Request, Reply.get());
    if (!result) {
        code = UnableToRetrieveCapabilityData;
        if (IErrorMessage *messages = TConfiguration::Instance()->GetErrorMessage())
            messages->GetText(static_cast<unsigned>(code), text);
    }
    // A binary reply past its cap writes its own failure element at End.
    if (!Reply->End() && result) {
        // Reached only if the query itself succeeded. After a failed query End still runs, but the
        // code and text set above are kept.
        result = false;
        code = UnableToRetrieveCapabilityData;
        text = "";
    }
    return result;
}
