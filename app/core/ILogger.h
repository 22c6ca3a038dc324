// A named logger of the application. Texts pass through unchanged: callers
// frame them with the colour escapes of their level (TLog).
#ifndef CV2APP_CORE_ILOGGER_H
#define CV2APP_CORE_ILOGGER_H

class ILogger {
public:
    virtual ~ILogger() = default;
    // The argument is always the full dotted name, never a suffix of this one.
    virtual ILogger *GetLogger(const char *name) = 0;
    virtual void Debug(const char *message) = 0;
    virtual void Info(const char *message) = 0;
    virtual void Warn(const char *message) = 0;
    virtual void Error(const char *message) = 0;
    virtual void Fatal(const char *message) = 0;
    virtual bool IsDebugEnabled() = 0;
    virtual bool IsInfoEnabled() = 0;
    virtual bool IsWarnEnabled() = 0;
    virtual bool IsErrorEnabled() = 0;
    virtual bool IsFatalEnabled() = 0;
};

#endif
