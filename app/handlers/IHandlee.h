// A task run by a handler thread: a poll handlee offers a descriptor and the
// poll events it waits for; a timeout handlee runs when the handler's wait
// expires. Every operation runs on the handler thread that holds it.
#ifndef CV2APP_HANDLERS_IHANDLEE_H
#define CV2APP_HANDLERS_IHANDLEE_H

class IHandlee {
public:
    virtual ~IHandlee() = default;
    // revents of its poll entry (0 for the timeout handlee); false asks the
    // handler to remove and delete it.
    virtual bool Action(short revents) = 0;
    // Read when the handlee is added and after every Action that returned
    // true; a negative descriptor is not polled.
    virtual int GetFileDescriptor() = 0;
    virtual short GetWatchedEvents() = 0;
    // A pure question: -2 or -1 ask for the handlee's own id (for a log text);
    // any other value is an id someone looks for, answered with that same id
    // when the handlee holds it.
    virtual int GetId(int query) = 0;
    // Gives up an id it answered to; true when it holds no id any more and
    // may be deleted. A handlee of one id has nothing left after that.
    virtual bool DropId(int id)
    {
        (void)id;
        return true;
    }
    // A new handlee with an id this one holds was offered: take over what is
    // needed from it; the result is the adding command's result.
    virtual bool Active(IHandlee *other) = 0;
    // Called on the handler thread before the handler takes the handlee;
    // false refuses it.
    virtual bool Initialize() = 0;
};

#endif
