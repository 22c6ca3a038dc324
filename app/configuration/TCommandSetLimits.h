// How much one command_set document may hold. The PC writes its command
// sets into 32 MiB buffers (set_measurement data alone reaches 1,000,000
// bytes); each daemon command opens one daemon connection, so the count
// stays below the daemon's 700 and above what a stored start set holds.
#ifndef CV2APP_CONFIGURATION_TCOMMANDSETLIMITS_H
#define CV2APP_CONFIGURATION_TCOMMANDSETLIMITS_H

class TCommandSetLimits {
public:
    unsigned long long MaxBytes = 33554432;
    unsigned int MaxCommands = 256;
    // Bytes of one field a client writes that the server echoes, logs or
    // looks up: user name, secret, measurement name and version, and every
    // attribute value (the command type among them). None is longer than a
    // few dozen bytes; a longer one is refused before any command runs.
    unsigned long long MaxFieldBytes = 65536;
    // Milliseconds a TCP client may stay silent before its request is
    // given up; a stalled PC must not hold a connection thread for ever.
    unsigned int ReceiveTimeout = 60000;
    // Milliseconds from a request's first byte to its end; a client that
    // trickles a byte now and then, never silent for the receive time-out,
    // must not hold its connection for ever either. 0: no deadline.
    unsigned int RequestDeadline = 10000;
    // Bytes of all TCP requests being read or served at once: sixty PCs
    // sending their largest command sets together must not take the
    // recorder's memory. 0: no budget.
    unsigned long long MemoryBudget = 67108864;
};

#endif
