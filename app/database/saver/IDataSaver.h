// How the blocks of one capability reach the data database. A read
// specification owns its saver; the data reader calls it one block at a
// time and flushes it between time intervals.
#ifndef CV2APP_DATABASE_SAVER_IDATASAVER_H
#define CV2APP_DATABASE_SAVER_IDATASAVER_H

class TReadData;

class IDataSaver {
public:
    virtual ~IDataSaver() = default;
    // The block stays the caller's.
    virtual bool Save(TReadData *block) = 0;
    virtual void Flush() = 0;
};

#endif
