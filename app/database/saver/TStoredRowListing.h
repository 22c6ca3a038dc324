// The index rows a listing returns, cut to what is stored: a row of a
// collection ends at the latest time every storing entity of that
// collection has reached (TStoringProgress), its size recounted from the
// samples stored up to there; a row that begins later is left out. A later
// listing shows the row longer, so the PC sees a changed row and takes it
// again instead of keeping values it had to fill in.
#ifndef CV2APP_DATABASE_SAVER_TSTOREDROWLISTING_H
#define CV2APP_DATABASE_SAVER_TSTOREDROWLISTING_H

class IDatabase;
class TRecordListData;
class TRecordRequest;
class TStoringProgress;

class TStoredRowListing {
public:
    // The database's index rows of the request, cut; false when the
    // database could not list or recount them.
    static bool List(IDatabase *database, const TStoringProgress &progress, const TRecordRequest &request,
                     TRecordListData &result);
};

#endif
