// Users, their rights (pairs of a command id and a capability identifier)
// with the default policy, and the named device values. Every operation is
// serialised by the database's own lock and answers true on success.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_ISECURITYDATABASE_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_ISECURITYDATABASE_H

#include <string>

#include "database/optimized_sqlite/TGeneralRowProcessor.h"

class ISecurityDatabase {
public:
    virtual ~ISecurityDatabase() = default;
    // Administrative SQL: all of it or nothing; statements that end the
    // transaction or reach other files are refused.
    virtual bool ExecuteCommand(const char *sql) = 0;
    virtual bool AddRight(const char *user, int capability, int command) = 0;
    virtual bool RemoveRight(const char *user, int capability, int command) = 0;
    // Appends (type name, capability identifier, command id) rows.
    virtual bool GetRights(const char *user, TTextRows &rights) = 0;
    // The secret is stored as a salted hash, never in the clear.
    virtual bool AddUser(const char *name, const char *secret, const char *description) = 0;
    virtual bool RemoveUser(const char *name) = 0;
    // Empties the table first; rows are (name, stored hash).
    virtual bool GetUserList(TTextRows &users) = 0;
    virtual bool ChangeSecret(const char *name, const char *secret) = 0;
    // True when the secret is the user's; an unknown user costs the same
    // time as a known one with a wrong secret.
    virtual bool Authenticate(const char *user, const char *secret) = 0;
    // The message gets "Access granted." or the refusal text appended.
    virtual bool CheckAccess(const char *user, const char *secret, int command, int capability,
                             std::string &message) = 0;
    // The same decision for a user the caller vouches for (the owner of a
    // stored run), without the secret; a user without a row is refused.
    virtual bool CheckRights(const char *user, int command, int capability, std::string &message) = 0;
    // False when no row of that name exists.
    virtual bool GetDataValue(const std::string &name, std::string &value) = 0;
    // False when no row of that name exists: rows are never created here.
    virtual bool SetDataValue(const std::string &name, const std::string &value) = 0;
    virtual bool GetDeviceName(std::string &value) = 0;
    virtual bool GetDeviceType(std::string &value) = 0;
    virtual bool GetFirmwareVersion(std::string &value) = 0;
    virtual bool GetFirmwareDate(std::string &value) = 0;
    // Deletes the file and builds it again from the schema and the defaults.
    virtual bool ResetDatabase() = 0;
    // Between these two the calling thread's reads share one read
    // transaction, begun at the first read (a request's reads: the
    // protocol calls them around each request, never across the wait for
    // the next one). A write of the same thread ends the transaction, so
    // the request sees its own changes. By default each read stands alone.
    virtual void BeginRequestReads() {}
    virtual void EndRequestReads() {}
};

#endif
