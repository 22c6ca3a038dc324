// What a TCP command server admits and how long and large a request may be.
#ifndef CV2APP_HANDLERS_TCONNECTIONPOLICY_H
#define CV2APP_HANDLERS_TCONNECTIONPOLICY_H

#include <set>
#include <string>

// The configured connection count is no part of it: every connection is
// served, within these safety limits.
class TConnectionPolicy {
public:
    // When restricted, only clients whose IPv4 literal is listed are served
    // (a list whose names all failed to resolve serves nobody).
    bool RestrictClients = false;
    std::set<std::string> AllowedAddresses;
    // Longest request in bytes; 0 leaves it unlimited.
    unsigned long long MaxBytes = 0;
    // Longest silence within a request in milliseconds; -1 waits for ever.
    int ReceiveTimeout = -1;
    // Milliseconds from a request's first byte to its end; -1: none.
    int RequestDeadline = -1;
    // Bytes of all requests in flight; 0: no budget.
    unsigned long long MemoryBudget = 0;
    // Connections served at once from one address; 0 serves any number.
    unsigned MaxPerAddress = 0;
    // Threads that serve the connections; 0 takes the number of cores.
    // Never fewer than two, so one slow client cannot stop the server.
    unsigned Workers = 0;
    // Connections open at once; 0 sizes it from the descriptor limit
    // (RLIMIT_NOFILE), less the descriptors open when the server starts,
    // those reserved here and the workers' own.
    unsigned MaxConnections = 0;
    // Descriptors the rest of the process may open while it serves: the
    // data files storage keeps open, the measurement's daemon connections.
    unsigned ReservedDescriptors = 0;
};

#endif
