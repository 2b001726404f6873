#include "SmbLibrary.h"

#include <dlfcn.h>

const SmbLibrary* LoadSmbLibrary(std::string& why) {
    static std::string failure;
    static const SmbLibrary* const loaded = []() -> const SmbLibrary* {
        // Kept open for the life of the process: contexts live to its end.
        void* handle = dlopen("libsmbclient.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = dlerror();
            failure = error ? error : "libsmbclient.so.0 cannot be loaded";
            return nullptr;
        }
        static SmbLibrary library;
#define KOVIRA_SMBC_LOAD(name)                                                       \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));        \
    if (!library.name) {                                                             \
        failure = "libsmbclient.so.0 has no " #name;                                 \
        return nullptr;                                                              \
    }
        KOVIRA_SMBC_FUNCTIONS(KOVIRA_SMBC_LOAD)
#undef KOVIRA_SMBC_LOAD
        return &library;
    }();
    if (!loaded) why = failure;
    return loaded;
}
