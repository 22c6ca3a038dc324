// The data database over SQLite. Every operation holds the object's mutex
// from its first to its last statement. A store that writes several rows
// runs in one transaction whose BEGIN and COMMIT are both checked, and
// writes the new ids back only once the COMMIT has succeeded.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TFASTSQLITEDATABASE_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TFASTSQLITEDATABASE_H

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "database/optimized_sqlite/IDatabase.h"
#include "database/optimized_sqlite/TGeneralRowProcessor.h"
#include "database/optimized_sqlite/TLostSampleMarks.h"
#include "database/optimized_sqlite/TSQLiteObject.h"

class IBusyHandler;
class ISQLiteEngine;
class ISynchronizationObject;
class TCollectionEventData;
class TCollectionIndexData;
class TEntityEventData;
class TEntityIndexData;

class TFastSQLiteDatabase : public IDatabase {
public:
    static constexpr const char *LoggerName = "cv2app.database.optimized_sqlite.fast_sqlite_database";
    static const char *const BuildSqlCommand;
    enum {
        BEGIN, COMMIT, ROLLBACK, EVENT_INSERT, EVENT_ID_SELECT, RECORD_INSERT, SAMPLE_INSERT, CAPABILITY_INSERT,
        TRIGGER_INSERT, MEASUREMENT_INSERT, MEASUREMENT_DELETE, HANDLES_SELECT, BY_STATE_SELECT, STATE_UPDATE,
        CONTINUATION_UPDATE, COMPLETE_INDEX_INSERT, BEGIN_INDEX_INSERT, END_INDEX_UPDATE, CREDENTIALS_SELECT,
        ENTITIES_SELECT, COLLECTION_ENTITY_SELECT, HANDLE_SELECT, STARTING_HANDLES_SELECT, TRIGGER_DELETE,
        CAPABILITY_DELETE, STATEMENT_COUNT
    };
    static const char *const StatementSql[STATEMENT_COUNT];
    static const char *const UserColumnQuery;
    static const char *const UserColumnUpgrade;
    static const char *const DataIndexUpgrade;
    // The group query's text for an entity list ("" for all entities):
    // every value of the request is bound (times ?1-?4, collection ?5,
    // measurement name and version ?6 and ?7), so one prepared statement
    // serves every group of a collection.
    static std::string CapabilityDataQuery(const std::string &entities);

    // The busy limit is how long an outside lock on the file is waited for
    // before a statement fails.
    explicit TFastSQLiteDatabase(const std::string &path, int busyLimitMilliseconds = 5000);
    ~TFastSQLiteDatabase() override;
    TFastSQLiteDatabase(const TFastSQLiteDatabase &) = delete;
    TFastSQLiteDatabase &operator=(const TFastSQLiteDatabase &) = delete;

    bool StoreEventData(std::vector<TEventData> &events) override;
    bool GetEventData(const TRecordRequest &request, TTriggerRecordListData &result) override;
    // All blocks or none; the first sample stored after a refused list
    // carries the lost-value bit.
    bool StoreRecordData(std::vector<TReadData *> &records) override;
    bool GetCapabilityData(const TRecordDataRequest &request, IDataReply *reply) override;
    bool StoreIndexData(std::vector<TIndexData *> &entries) override;
    bool GetIndexData(const TRecordRequest &request, TRecordListData &result) override;
    bool GetCollectionAndEntity(TCollectionEntity &item) override;
    bool GetResourceHandle(TCollectionEntity &item) override;
    bool StoreTriggers(std::vector<TTriggerData> &triggers, const char *name, const char *version) override;
    bool DeleteTriggers(const std::vector<TTriggerData> &triggers) override;
    bool StoreCapabilities(std::vector<TCapabilityData> &capabilities, const char *name,
                           const char *version) override;
    bool StoreMeasurement(const TMeasurementInfo &measurement) override;
    bool GetMeasurementsByState(const char *state, std::vector<std::vector<std::string>> &rows) override;
    bool SetMeasurementState(const char *name, const char *version, const char *oldState, const char *newState,
                             int stopTime) override;
    bool DeleteMeasurement(const TMeasurementInfo &measurement) override;
    bool GetResourceHandles(const char *name, std::vector<int> &handles) override;
    bool GetStartingResourceHandles(const char *name, const char *version, std::vector<int> &handles) override;
    bool GetCapabilityCredentials(TDataSpec &spec) override;
    bool GetEntities(const TDataSpec &spec, std::vector<TDataSpec> &specs) override;
    bool ResetDatabase() override;
    std::string GetLastError() override;

    // Any SQL text, for the service engineer; its rows as texts. The text is
    // never logged and may not open, end or leave a transaction.
    bool ExecuteQuery(const std::string &sql, TTextRows &rows);

    // The readable form of a compound trigger's postfix code: operands as
    // "#<trigger id>", operators as their code.
    static std::string ExpressionText(const std::vector<int> &code);

private:
    sqlite3_stmt *Statement(int index) { return Statements[index].handle; }
    // Brings an older file's tables up to the statements; true when nothing
    // was needed or the change succeeded.
    bool UpgradeSchema();
    bool BeginTransaction();
    // On a failed COMMIT the transaction is rolled back.
    bool CommitTransaction();
    void RollbackTransaction();
    int LastInsertId();
    bool BindTrigger(sqlite3_stmt *statement, const TTriggerData &trigger, const char *name, const char *version);
    // Inserts the flagged capabilities with a handle; the new ids go to ids
    // (0 for a skipped one), written back by the caller after COMMIT.
    bool StoreCapabilityList(const std::vector<TCapabilityData> &capabilities, const char *name,
                             const char *version, std::vector<int> &ids);
    // Runs a text built at run time with its texts bound in order.
    bool ExecuteBound(const std::string &sql, const std::vector<std::string> &texts, IRowProcessor *processor,
                      const char *errorText);

    // Record retrieval. The queries are built from the request with only
    // numbers in their text; the texts to bind go to texts, in order.
    // False for an empty list, which leaves the text as it was.
    static bool BuildEntityList(const std::vector<int32_t> &entities, std::string &text);
    static bool BuildEventDataQuery(const TRecordRequest &request, std::string &sql, std::vector<std::string> &texts);
    static bool BuildIndexDataQuery(const TRecordRequest &request, std::string &sql, std::vector<std::string> &texts);
    // The prepared group query of the entity list, kept until the database
    // closes; null when it does not prepare.
    sqlite3_stmt *PreparedDataQuery(const std::string &entities);
    void ForgetDataQueries();
    // The first row after start whose text in the column differs from
    // start's, or end: the end of start's run in rows sorted by that column.
    static unsigned GetEnd(unsigned start, unsigned end, int column, const TTextRows &rows);
    // The sorted rows become one collection entry per run of equal
    // collection text, and within it one entry per run of equal entity.
    static void WalkEventCollections(const TTextRows &rows, int collectionColumn, int entityColumn,
                                     TTriggerRecordListData &result);
    static void WalkIndexCollections(const TTextRows &rows, int collectionColumn, int entityColumn,
                                     TRecordListData &result);
    static void WalkEventEntities(unsigned first, unsigned end, const TTextRows &rows, int collectionColumn,
                                  int entityColumn, TCollectionEventData &collection);
    static void WalkIndexEntities(unsigned first, unsigned end, const TTextRows &rows, int collectionColumn,
                                  int entityColumn, TCollectionIndexData &collection);
    static void FillEntityEventData(unsigned first, unsigned end, const TTextRows &rows,
                                    std::vector<TEntityEventData> &events);
    static void FillEntityIndexData(unsigned first, unsigned end, const TTextRows &rows,
                                    std::vector<TEntityIndexData> &entities);

    ISQLiteEngine *Engine;
    IBusyHandler *BusyHandler;
    std::string Path;
    TStatementEntry Statements[STATEMENT_COUNT];
    TSQLiteObject<TFastSQLiteDatabase> SQLiteObject;
    ISynchronizationObject *Mutex;
    // The error text of the failure that caused the last rollback.
    std::string KeptError;
    // The group queries prepared so far, by entity list; a few at most.
    std::map<std::string, TStatementEntry> DataQueries;
    std::list<std::string> DataQueryTexts;
    // Capabilities whose samples a refused list lost, under Mutex.
    TLostSampleMarks Lost;
};

#endif
