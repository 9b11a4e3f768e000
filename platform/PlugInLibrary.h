#pragma once
// Plug-in libraries loaded at run time by path: load, look an entry up by
// name, free. Only a library inside the given plug-in folder is loaded, by
// its full path, so the library search path is never consulted and a name
// from outside data cannot reach another folder (links are resolved first).
//
// The system calls go through PlugInLoader, which a test can replace for as
// long as it wants to watch or refuse them.

#include <string>

namespace Orv::Platform {

// An entry's address as the lookup hands it out; the caller casts it to the
// entry's own type.
using PlugInEntry = void (*)();

// The three calls of the dynamic loader.
class PlugInLoader {
public:
    virtual ~PlugInLoader() = default;
    // Null when the library cannot be loaded.
    virtual void* Load(const std::string& path) = 0;
    virtual PlugInEntry Find(void* handle, const std::string& name) = 0;
    virtual void Free(void* handle) = 0;
};

// The loader of the system (dlopen, dlsym, dlclose).
PlugInLoader& SystemPlugInLoader();
// Puts a loader in place of the current one (null: the system's); gives the previous one.
PlugInLoader* SetPlugInLoader(PlugInLoader* loader);

// The real path of `path` when it names an existing file inside `folder`
// (at any depth, after both are resolved); "" otherwise.
std::string PlugInPathInFolder(const std::string& path, const std::string& folder);

// The library at `path`, when it lies inside `folder`; null when it lies
// elsewhere, does not exist or cannot be loaded.
void* LoadPlugInLibrary(const std::string& path, const std::string& folder);
// The entry of that name; null when the library has none or the handle is null.
PlugInEntry FindPlugInEntry(void* handle, const std::string& name);
// Frees a handle of LoadPlugInLibrary; null is ignored.
void FreePlugInLibrary(void* handle);

}  // namespace Orv::Platform
