// cv2app: the recorder application. It takes no options; it reads
// "configuration.xml" from the working directory and its error stream goes
// to "/var/log/cv2app_error.log".
#include <malloc.h>

#include <climits>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
#include <typeinfo>

#include "application/TApplication.h"
#include "application/TApplicationServices.h"
#include "configuration/TConfiguration.h"
#include "pq_root.h"

namespace {

std::string Now()
{
    std::time_t now = std::time(nullptr);
    return std::ctime(&now);
}

}  // namespace

int main(int argc, char **argv)
{
    // Before anything else: a signal sent while the program starts waits
    // for the first signal wait instead of killing it half-started.
    TApplication::BlockSignals();
    // A buffer of 128 KiB or more (a request, a reply, a description) is
    // mapped for itself and given back whole when it is freed. Left alone,
    // the allocator raises that threshold after the first large buffer it
    // gives back, and later ones of up to 32 MiB stay in its heaps, held by
    // the process long after their requests.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    char path[PATH_MAX];
    if (pq_root_path("/var/log/cv2app_error.log", path, sizeof path) != 0)
        path[0] = '\0';
    std::ofstream errorLog(path, std::ios::app);
    std::streambuf *previous = std::cerr.rdbuf(errorLog.rdbuf());
    std::cerr << "Error log started: " << Now() << std::flush;

    static TApplicationServices services;
    TConfiguration::Instance()->SetServiceFactory(&services);
    int result = 2;
    try {
        TApplication *application = new TApplication(argc, argv);
        result = application->Run();
        delete application;
    } catch (const std::exception &error) {
        std::cerr << "=== CV2APP: Main Thread: Uncaught exception ===" << '\n'
                  << "type:        " << typeid(error).name() << '\n'
                  << "description: " << error.what() << std::endl;
        result = 2;
    }
    std::cerr << "Error log ended: " << Now() << std::flush;
    std::cerr.rdbuf(previous);
    return result;
}
