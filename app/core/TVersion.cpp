/*
 * Supplies the version as a string literal, which callers must not free.
 */
#include "core/TVersion.h"

const char *TVersion::GetVersion()
{
    return "3356";
}
