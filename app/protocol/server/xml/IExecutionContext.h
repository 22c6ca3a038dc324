// What a running command learns of its request: who asked (and from where),
// for which measurement, where the reply goes, the bytes sent after the
// reply's closing tag, and a time window the commands may leave behind.
#ifndef CV2APP_PROTOCOL_SERVER_XML_IEXECUTIONCONTEXT_H
#define CV2APP_PROTOCOL_SERVER_XML_IEXECUTIONCONTEXT_H

#include <string>

#include "protocol/client/TTimeWindowData.h"

class IResponse;
class TSpooledBytes;

class IExecutionContext {
public:
    virtual ~IExecutionContext() = default;
    virtual const char *GetUser() = 0;
    virtual const char *GetSecret() = 0;
    virtual const char *GetMeasurementName() = 0;
    virtual const char *GetMeasurementVersion() = 0;
    // Null for a context without a channel for bytes after the reply (the
    // command set of a measurement start).
    virtual TSpooledBytes *GetBinaryDataObject() = 0;
    virtual IResponse *GetResponseInterface() = 0;
    virtual void GetTimeWindow(TTimeWindowData &window) = 0;
    virtual void SetTimeWindow(const TTimeWindowData &window) = 0;
    // The IPv4 literal of the TCP peer that sent the document; empty when it
    // did not come over TCP.
    virtual const char *GetPeerAddress() = 0;
    // True when the caller vouched for the user (a stored run's owner): its
    // rights are checked without a secret, and the document cannot change it.
    virtual bool IsUserTrusted() = 0;
};

#endif
