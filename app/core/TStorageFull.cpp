/*
 * Sorts errno values into lack of room and other faults, and passes the former, as well as run
 * starts, to one subject as change codes 1 and 2.
 */
#include "core/TStorageFull.h"

#include <cerrno>

#include "core/TNamedSubjects.h"
#include "core/TSubjectChanges.h"

bool TStorageFull::IsLackOfRoom(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

bool TStorageFull::ReportErrno(int error)
{
    if (!IsLackOfRoom(error))
        return false;
    Report();
    return true;
}

void TStorageFull::RunStarted()
{
    TNamedSubjects::StorageFull.Notify(TSubjectChanges::RunStarted);
}

void TStorageFull::Report()
{
    TNamedSubjects::StorageFull.Notify(TSubjectChanges::NoRoom);
}
