/*
 * Searches the fixed table row by row from the start. A failed index search ends at row 0, so
 * GetCodeByName needs no check of its own: it simply reads that row's code.
 */
#include "protocol/client/capability/TCapability.h"

bool TCapability::IsReserved(int index)
{
    return Table[index].name.empty();
}

int TCapability::GetIndexByCode(int code)
{
    for (int i = 0; i < RowCount; ++i)
        if (!IsReserved(i) && Table[i].code == code)
            return i;
    return 0;
}

int TCapability::GetIndexByName(const char *name)
{
    for (int i = 0; i < RowCount; ++i)
        if (!IsReserved(i) && Table[i].name == name)
            return i;
    return 0;
}

const char *TCapability::GetNameByIndex(int index)
{
    return Table[index].name.c_str();
}

int TCapability::GetCodeByName(const char *name) const
{
    return Table[GetIndexByName(name)].code;
}

const char *TCapability::GetNameByCode(int code) const
{
    // Does not go through GetIndexByCode, whose 0 for an unknown code would yield the name of row
    // 0 instead of null.
    for (int i = 0; i < RowCount; ++i)
        if (!IsReserved(i) && Table[i].code == code)
            return Table[i].name.c_str();
    return nullptr;
}

int TCapability::GetCodeByIndex(int index) const
{
    return Table[index].code;
}
