// A thread's channel: the owner thread uses one end, every other thread the
// other. The messages' layout belongs to the users (the handler loop).
#ifndef CV2APP_CORE_ITELEGRAPH_H
#define CV2APP_CORE_ITELEGRAPH_H

class ITelegraph {
public:
    virtual ~ITelegraph() = default;
    // As the system calls write and read, on the calling thread's end.
    virtual int Write(const void *data, int length) = 0;
    virtual int Read(void *buffer, int size) = 0;
    virtual int GetDescriptor() = 0;
    virtual bool IsOwner() = 0;
};

#endif
