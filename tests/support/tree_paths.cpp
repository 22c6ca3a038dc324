// The absolute roots of the source and build trees, the only test object
// compiled with them (PQ_TREE_SOURCE_ROOT, PQ_TREE_BINARY_ROOT). Joined paths
// are kept for the life of the process, one per distinct request, so callers
// may hold the returned pointers in static tables; a lock guards the store
// since tests call in from several threads and from static initialisers.

#include "tree_paths.h"

#include <map>
#include <mutex>
#include <string>

namespace {

const char *kept(const std::string &path)
{
    static std::mutex lock;
    static std::map<std::string, std::string> paths;
    std::lock_guard<std::mutex> guard(lock);
    // A map node never moves, so its text stays where the caller saw it.
    return paths.try_emplace(path, path).first->second.c_str();
}

const char *joined(const char *root, const char *relative)
{
    std::string path(root);
    if (relative != nullptr && relative[0] != '\0') {
        path += '/';
        path += relative;
    }
    return kept(path);
}

}  // namespace

extern "C" const char *pq_source_path(const char *relative)
{
    return joined(PQ_TREE_SOURCE_ROOT, relative);
}

extern "C" const char *pq_binary_path(const char *relative)
{
    return joined(PQ_TREE_BINARY_ROOT, relative);
}

extern "C" const char *pq_joined_path(const char *directory, const char *tail)
{
    return kept(std::string(directory) + tail);
}
