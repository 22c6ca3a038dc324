// Texts of the daemon client's statuses: 0, the client's own 1 and size
// mismatch, and the daemon's codes (-31 has none).
#include "protocol/client/TIECDaemon.h"

#include <sstream>

namespace {

// Pairs a status with a string literal; the pointer is not owned and the literal lives as long as
// the program.
struct TStatusText {
    int status;
    const char *text;
};

// Holds all that StatusText knows: a status becomes known by adding a row here, without touching
// the lookup. Row order matters only for duplicates, where the first row wins. A long text is
// split into two adjacent literals that the language joins, so a comma between them would break
// the row.
const TStatusText StatusTexts[] = {
    {0, "No error, everything went ok"},
    {1, "Exception: unable to read/write from IEC Daemon."},
    {-1, "Invalid command index"},
    {-2, "Invalid length of command"},
    {-3, "Invalid number of hardware channels"},
    {-4, "Invalid number of software channels"},
    {-5, "Invalid number of software channels (scaled data)"},
    {-6, "IEC daemon driver is busy"},
    {-7, "Specified bufsize exceeds MAX_BUFSIZE, or buffer size and timescale not compatible (integer overflow "
         "expected)"},
    {-8, "Invalid operation specified (compound trigger)"},
    {-9, "No data available"},
    {-10, "Parse error"},
    {-11, "Out of memory"},
    {-12, "Invalid id"},
    {-13, "Invalid free interval (value already set)"},
    {-14, "Invalid fft bin"},
    {-15, "Invalid capability"},
    {-16, "Not yet supported"},
    {-17, "Invalid trigger"},
    {-18, "Stack overflow (compound trigger)"},
    {-19, "Unable to access hardware"},
    {-20, "Invalid second power channel"},
    {-21, "Wrong frequency setting (50 or 60 is allowed)"},
    {-22, "Wrong pll mode setting"},
    {-23, "Wrong windowing mode"},
    {-24, "Invalid second or third unbalance channel"},
    {-25, "Invalid signaling frequency"},
    {-26, "Invalid sampling rate for transient data"},
    {-27, "No data channels are registered"},
    {-28, "Invalid factor alpha (for inductive THD): out of range or already registered"},
    {-29, "Invalid limits for clasifier"},
    {-30, "Invalid transient pretrigger settings"},
    {-32, "Invalid magic number for EN50160 dump"},
    {-33, "Incompatible power capabilities to sum"},
    {-34, "More than N_P_SUM capabilities specified to sum up"},
    {-35, "Time for reading (ACC_TIME) in the past - no more data in ring bugger"},
    {-36, "The summation limit for THD, TID, DCAP, DIND, THDS TIDS, DCAPS or DINDS is invalid, too large "
          "(>=N_HARM) or not equal to the limit defined before"},
    {-37, "Error during registration of harmonic group capability - mismatch between lower index, upper index and "
          "buffer size"},
    {TIECDaemon::StatusReplySizeMismatch, "Reply data of unexpected size from IEC Daemon"},
};

}  // namespace

// Looks the status up in StatusTexts and builds a numbered message when no row fits, so the caller
// gets a non-empty text for any int. The string is returned by value and does not refer to the
// table.
std::string TIECDaemon::StatusText(int status)
{
    for (const TStatusText &entry : StatusTexts)
        if (entry.status == status)
            return entry.text;
    // Reached for every status without a row: -31 gives "Unknown IECDaemon error [-31]".
    std::ostringstream text;
    text << "Unknown IECDaemon error [" << status << "]";
    return text.str();
}
