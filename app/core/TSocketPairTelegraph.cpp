/*
 * Carries bytes both ways over one socket pair, choosing the end by who is calling. The creating
 * thread uses the first descriptor and every other caller the second, so what one side writes the
 * other reads.
 */
#include "core/TSocketPairTelegraph.h"

#include <iostream>

#include <sys/socket.h>
#include <unistd.h>

TSocketPairTelegraph::TSocketPairTelegraph() : OwnerProcess(getpid()), OwnerThread(pthread_self())
{
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Descriptors) != 0) {
        std::cerr << "utilities.telegraph.socket_pair_telegraph" << "### Unable to create socket pair" << std::endl;
        Descriptors[0] = -1;
        Descriptors[1] = -1;
    }
}

TSocketPairTelegraph::~TSocketPairTelegraph()
{
    for (int &descriptor : Descriptors) {
        if (descriptor != -1)
            close(descriptor);
        descriptor = -1;
    }
}

bool TSocketPairTelegraph::IsOwner()
{
    // Both tests are needed: a forked child keeps the thread id of the thread that forked, and
    // only the process id differs.
    return pthread_equal(pthread_self(), OwnerThread) && getpid() == OwnerProcess;
}

int TSocketPairTelegraph::SelectDescriptor()
{
    return IsOwner() ? Descriptors[0] : Descriptors[1];
}

// May send fewer bytes than length; -1 means failure.
int TSocketPairTelegraph::Write(const void *data, int length)
{
    // A send that cannot raise SIGPIPE when the other end is gone.
    return static_cast<int>(send(SelectDescriptor(), data, length, MSG_NOSIGNAL));
}

int TSocketPairTelegraph::Read(void *buffer, int size)
{
    return static_cast<int>(read(SelectDescriptor(), buffer, size));
}

int TSocketPairTelegraph::GetDescriptor()
{
    return SelectDescriptor();
}
