/*
 * Writes one sample as a line of text, seconds and nanoseconds both in hexadecimal and decimal;
 * the stream is left in decimal whatever base it had.
 */
#include "protocol/client/TSample.h"

std::ostream &operator<<(std::ostream &out, const TSample &sample)
{
    double value = sample.Value;
    int32_t seconds = sample.Seconds;
    int32_t nanoseconds = sample.Nanoseconds;
    uint32_t status = sample.Status;
    out << "[val(" << value << "),sec(0x" << std::hex << seconds << '|' << std::dec << seconds << "),ns(0x"
        << std::hex << nanoseconds << '|' << std::dec << nanoseconds << "),st(0x" << std::hex << status << std::dec
        << ")]";
    return out;
}
