/*
 * Finds a code by linear search; an unknown one returns false and leaves text untouched.
 */
#include "core/TErrorMessageEnglish.h"

bool TErrorMessageEnglish::GetText(unsigned code, std::string &text)
{
    for (int i = 0; i < TableSize; ++i) {
        if (Table[i].Code == code) {
            text = Table[i].Text;
            return true;
        }
    }
    return false;
}
