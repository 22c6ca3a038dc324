/*
 * Appends each piece of a reply to a string the caller owns, leaving earlier text in place.
 */
#include "core/TStringResponse.h"

TStringResponse::TStringResponse(std::string *target) : Target(target) {}

bool TStringResponse::Write(const std::string &text)
{
    Target->append(text);
    return true;
}

bool TStringResponse::WriteTo(std::ostream &out)
{
    out << *Target;
    return true;
}
