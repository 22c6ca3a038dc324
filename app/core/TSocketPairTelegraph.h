// Telegraph over a connected pair of local stream sockets. Its owner is the
// thread (and process) that made it: a copy in a forked child never is.
#ifndef CV2APP_CORE_TSOCKETPAIRTELEGRAPH_H
#define CV2APP_CORE_TSOCKETPAIRTELEGRAPH_H

#include <pthread.h>
#include <sys/types.h>

#include "core/ITelegraph.h"

class TSocketPairTelegraph : public ITelegraph {
public:
    TSocketPairTelegraph();
    ~TSocketPairTelegraph() override;
    TSocketPairTelegraph(const TSocketPairTelegraph &) = delete;
    TSocketPairTelegraph &operator=(const TSocketPairTelegraph &) = delete;

    int Write(const void *data, int length) override;
    int Read(void *buffer, int size) override;
    int GetDescriptor() override;
    bool IsOwner() override;

private:
    int SelectDescriptor();

    pid_t OwnerProcess;
    pthread_t OwnerThread;
    int Descriptors[2] = {-1, -1};
};

#endif
