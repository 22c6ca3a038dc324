// The XML form of a data reply: every sample as text inside the command's
// result, one collection element per collection and one entity element per
// entity. Only the samples of the open entity are buffered.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TXMLDATAREPLY_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TXMLDATAREPLY_H

#include <string>
#include <vector>

#include "database/optimized_sqlite/IDataReply.h"

class IResponse;
class TRecordDataRequest;

class TXmlDataReply : public IDataReply {
public:
    TXmlDataReply(IResponse *response, const TRecordDataRequest *request);
    bool Begin() override;
    bool End() override;
    void SetEntity(int entity) override;
    void SetCollection(const char *collection) override;
    void AddSample(TSample *sample) override;

private:
    // Closes the open entity and collection into the text.
    void CloseCollection(std::string &text);
    void CloseEntity(std::string &text);
    void ClearSamples();

    const TRecordDataRequest *Request;
    IResponse *Response;
    int EntityIndex = 0;
    int CollectionIndex = 0;
    bool CollectionOpen = false;
    bool EntityOpen = false;
    std::vector<double> Values;
    std::vector<int> Seconds;
    std::vector<int> Nanoseconds;
    std::vector<int> Status;
};

#endif
