/*
 * Turns the state bits into words, in ascending bit order. Text already in the string is kept:
 * state 5 appends "power_up triggered ".
 */
#include "protocol/client/TTransientStatus.h"

bool TTransientStatus::GetStateText(std::string &text) const
{
    static const struct {
        int32_t bit;
        const char *name;
    } states[] = {{1, "power_up "}, {2, "armed "}, {4, "triggered "}, {8, "ready "}};
    bool any = false;
    for (const auto &state : states) {
        if ((State & state.bit) != 0) {
            text += state.name;
            any = true;
        }
    }
    return any;
}
