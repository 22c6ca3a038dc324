// The process-wide registry through which every part of the application
// reaches its services. Reached only through TConfiguration::Instance().
#ifndef CV2APP_CORE_ICONFIGURATION_H
#define CV2APP_CORE_ICONFIGURATION_H

class ILogger;

class IConfiguration {
public:
    virtual ~IConfiguration() = default;
    // Tears the built services down; loggers are released. Always true.
    virtual bool Shutdown() = 0;
    // Configures logging from a log4cxx property file and keeps the root
    // logger "cv2app"; false when the file cannot be opened.
    virtual bool ConfigureLogger(const char *path) = 0;
    // The root logger, null until logging is configured and after Shutdown.
    virtual ILogger *GetRootLogger() = 0;
    // The cached logger of a full dotted name; null while there is no root
    // logger, and then callers write nothing.
    virtual ILogger *GetLogger(const char *name) = 0;
};

#endif
