/*
 * Writes a data reply as nested XML, piece by piece, to the response. Begin comes first, then
 * SetCollection, SetEntity and AddSample for the data, and End last. Samples gather in four
 * parallel lists and are written when their entity closes, which the next entity, the next
 * collection or End brings about. The two open flags decide which closing tags are still due.
 */
#include "database/optimized_sqlite/TXmlDataReply.h"

#include <sstream>

#include "core/IResponse.h"
#include "database/optimized_sqlite/TXmlText.h"
#include "protocol/client/TRecordDataRequest.h"
#include "protocol/client/TSample.h"

namespace {

// Writes one list as a single element with a space after each value, so 1 and 2 become "1 2 "
// between the tags; an empty list gives an empty element.
template <class T>
void Line(std::ostringstream &text, const char *tag, const std::vector<T> &values)
{
    text << "            <" << tag << ">";
    for (const T &value : values)
        text << value << ' ';
    text << "</" << tag << ">\n";
}

}  // namespace

TXmlDataReply::TXmlDataReply(IResponse *response, const TRecordDataRequest *request)
    : Request(request), Response(response)
{
}

bool TXmlDataReply::Begin()
{
    return Response->Write("      <success/>\n      <measurement>\n        <name>" +
                           XmlEscaped(Request->MeasurementName) + "</name>\n        <version>" +
                           XmlEscaped(Request->MeasurementVersion) + "</version>\n      </measurement>\n");
}

// Appends the buffered lists and the end tag, or nothing when no entity is open. The lists keep
// their contents; SetEntity and End clear them.
void TXmlDataReply::CloseEntity(std::string &text)
{
    if (!EntityOpen)
        return;
    std::ostringstream samples;
    Line(samples, "value", Values);  // general notation, six digits
    Line(samples, "seconds", Seconds);
    Line(samples, "nanoseconds", Nanoseconds);
    Line(samples, "status", Status);
    text += samples.str() + "          </entity>\n";
    EntityOpen = false;
}

void TXmlDataReply::CloseCollection(std::string &text)
{
    if (!CollectionOpen)
        return;
    CollectionOpen = false;
    // The entity lies inside the record, so its end tag has to come first.
    CloseEntity(text);
    text += "        </record>\n      </collection>\n";
}

void TXmlDataReply::ClearSamples()
{
    Values.clear();
    Seconds.clear();
    Nanoseconds.clear();
    Status.clear();
}

void TXmlDataReply::SetCollection(const char *collection)
{
    std::string text;
    CloseCollection(text);
    std::ostringstream open;
    CollectionOpen = true;
    // The index counts through the whole reply, so ids run 0, 1, 2. The begin and end are the
    // requested window, not the times of the samples found.
    open << "      <collection id='" << CollectionIndex++ << "'>\n        <record>\n          <name>"
         << XmlEscaped(collection) << "</name>\n          <begin>\n            <seconds>" << Request->Begin.Seconds
         << "</seconds>\n            <nanoseconds>" << Request->Begin.Nanoseconds
         << "</nanoseconds>\n          </begin>\n          <end>\n            <seconds>" << Request->End.Seconds
         << "</seconds>\n            <nanoseconds>" << Request->End.Nanoseconds
         << "</nanoseconds>\n          </end>\n";
    Response->Write(text + open.str());
}

void TXmlDataReply::SetEntity(int entity)
{
    std::string text;
    // Must run before ClearSamples, since it writes the previous entity's samples.
    CloseEntity(text);
    text += "          <entity id='" + std::to_string(EntityIndex++) + "'>\n            <number>" +
            std::to_string(entity) + "</number>\n";
    EntityOpen = true;
    ClearSamples();
    Response->Write(text);
}

void TXmlDataReply::AddSample(TSample *sample)
{
    Values.push_back(sample->Value);
    Seconds.push_back(sample->Seconds);
    Nanoseconds.push_back(sample->Nanoseconds);
    Status.push_back(static_cast<int>(sample->Status));
}

bool TXmlDataReply::End()
{
    std::string text;
    CloseCollection(text);
    ClearSamples();
    return Response->Write(text);
}
