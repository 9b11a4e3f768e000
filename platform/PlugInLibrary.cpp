/*
 * Confines plug-in loading to files that really lie under a given folder and passes the load,
 * lookup and free calls to a replaceable loader. Each call asks for the current loader anew, so a
 * handle has to be looked up and freed while the loader that produced it is still installed. The
 * current loader is one process-wide pointer, held without a lock and without ownership.
 */
#include "platform/PlugInLibrary.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

namespace Orv::Platform {

namespace {

class SystemLoader final : public PlugInLoader {
public:
    void* Load(const std::string& path) override {
        // Local symbols: two plug-ins may export entries of the same name.
        return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    PlugInEntry Find(void* handle, const std::string& name) override {
        void* symbol = ::dlsym(handle, name.c_str());
        PlugInEntry entry = nullptr;
        static_assert(sizeof entry == sizeof symbol);
        // The object pointer is copied byte by byte because C++ gives no portable cast to a
        // function pointer. A symbol that is not found is null and so yields a null entry.
        std::memcpy(&entry, &symbol, sizeof entry);
        return entry;
    }
    void Free(void* handle) override { ::dlclose(handle); }
};

PlugInLoader*& CurrentLoader() {
    static PlugInLoader* loader = &SystemPlugInLoader();
    return loader;
}

std::string RealPath(const std::string& path) {
    if (path.empty()) return {};
    // With a null buffer realpath allocates the result, which the unique_ptr frees. A path that
    // does not resolve ends as an empty string, which callers treat as a refusal.
    std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

PlugInLoader& SystemPlugInLoader() {
    static SystemLoader loader;
    return loader;
}

PlugInLoader* SetPlugInLoader(PlugInLoader* loader) {
    PlugInLoader* previous = CurrentLoader();
    CurrentLoader() = loader ? loader : &SystemPlugInLoader();
    return previous;
}

std::string PlugInPathInFolder(const std::string& path, const std::string& folder) {
    const std::string file = RealPath(path);
    std::string root = RealPath(folder);
    if (file.empty() || root.empty()) return {};
    // The closing slash makes the prefix test respect folder names: without it, root "/opt/plug"
    // would accept "/opt/plugins/a.so". A root of "/" already ends in one.
    if (root.back() != '/') root += '/';
    if (file.size() <= root.size() || file.compare(0, root.size(), root) != 0) return {};
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
    return file;
}

void* LoadPlugInLibrary(const std::string& path, const std::string& folder) {
    // Always an absolute path: a bare name would make the loader search.
    const std::string file = PlugInPathInFolder(path, folder);
    if (file.empty()) return nullptr;
    return CurrentLoader()->Load(file);
}

PlugInEntry FindPlugInEntry(void* handle, const std::string& name) {
    if (!handle || name.empty()) return nullptr;
    return CurrentLoader()->Find(handle, name);
}

void FreePlugInLibrary(void* handle) {
    if (handle) CurrentLoader()->Free(handle);
}

}  // namespace Orv::Platform
