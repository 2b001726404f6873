#include "SmbLibrary.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <new>

namespace {

// Samba's libraries keep their stack of temporary memory (talloc_stackframe)
// and their locks per thread only once they are given thread functions, as
// libsmbclient's smbc_thread_posix does where a build exports it (Debian's
// 4.17 does not). Without them, two threads with contexts of their own
// still free each other's frames. The table is samba-util's
// smb_thread_set_functions(), unchanged since Samba 3.3.
struct SambaThreadFunctions {
    int (*createMutex)(const char* name, void** lock, const char* location);
    void (*destroyMutex)(void* lock, const char* location);
    int (*lockMutex)(void* lock, int kind, const char* location);
    int (*createTls)(const char* name, void** key, const char* location);
    void (*destroyTls)(void** key, const char* location);
    int (*setTls)(void* key, const void* value, const char* location);
    void* (*getTls)(void* key, const char* location);
};
constexpr int SambaUnlock = 2;

const SambaThreadFunctions PosixThreads = {
    [](const char*, void** lock, const char*) -> int {
        auto* m = new (std::nothrow) pthread_mutex_t;
        if (!m) return ENOMEM;
        pthread_mutex_init(m, nullptr);
        *lock = m;
        return 0;
    },
    [](void* lock, const char*) {
        pthread_mutex_destroy(static_cast<pthread_mutex_t*>(lock));
        delete static_cast<pthread_mutex_t*>(lock);
    },
    [](void* lock, int kind, const char*) -> int {
        auto* m = static_cast<pthread_mutex_t*>(lock);
        return kind == SambaUnlock ? pthread_mutex_unlock(m) : pthread_mutex_lock(m);
    },
    [](const char*, void** key, const char*) -> int {
        // Samba makes each key once (smb_thread_once) and may ask again.
        static pthread_mutex_t making = PTHREAD_MUTEX_INITIALIZER;
        pthread_mutex_lock(&making);
        int error = 0;
        if (!*key) {
            auto* k = new (std::nothrow) pthread_key_t;
            if (!k) error = ENOMEM;
            else if ((error = pthread_key_create(k, nullptr)) != 0) delete k;
            else *key = k;
        }
        pthread_mutex_unlock(&making);
        return error;
    },
    [](void** key, const char*) {
        if (!*key) return;
        pthread_key_delete(*static_cast<pthread_key_t*>(*key));
        delete static_cast<pthread_key_t*>(*key);
        *key = nullptr;
    },
    // A key not made yet holds nothing: Samba looks before it makes one.
    [](void* key, const void* value, const char*) -> int {
        return key ? pthread_setspecific(*static_cast<pthread_key_t*>(key), value) : EINVAL;
    },
    [](void* key, const char*) -> void* {
        return key ? pthread_getspecific(*static_cast<pthread_key_t*>(key)) : nullptr;
    },
};

}  // namespace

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
        library.Handle = handle;
        // Found among the library's own dependencies; before any context.
        using SetFunctions = int (*)(const SambaThreadFunctions*);
        if (auto set = reinterpret_cast<SetFunctions>(dlsym(handle, "smb_thread_set_functions")))
            library.Threads = set(&PosixThreads) == 0;
        return &library;
    }();
    if (!loaded) why = failure;
    return loaded;
}

std::string KerberosTicketPrincipal(const SmbLibrary& library) {
    // Looked up through libsmbclient's handle: the Kerberos library among its
    // own dependencies (Samba's Heimdal in Debian's build), whose cache and
    // configuration (KRB5_CONFIG) are the ones its logins read. Every
    // Kerberos type used here is a pointer the library owns.
    using Context = void*;
    using Cache = void*;
    using Principal = void*;
    const auto find = [&](const char* name) { return dlsym(library.Handle, name); };
    const auto init = reinterpret_cast<int (*)(Context*)>(find("krb5_init_context"));
    const auto freeContext = reinterpret_cast<void (*)(Context)>(find("krb5_free_context"));
    const auto openDefault = reinterpret_cast<int (*)(Context, Cache*)>(find("krb5_cc_default"));
    const auto close = reinterpret_cast<int (*)(Context, Cache)>(find("krb5_cc_close"));
    const auto principalOf = reinterpret_cast<int (*)(Context, Cache, Principal*)>(find("krb5_cc_get_principal"));
    const auto freePrincipal = reinterpret_cast<void (*)(Context, Principal)>(find("krb5_free_principal"));
    const auto unparse = reinterpret_cast<int (*)(Context, Principal, char**)>(find("krb5_unparse_name"));
    const auto freeName = reinterpret_cast<void (*)(Context, char*)>(find("krb5_free_unparsed_name"));
    if (!init || !freeContext || !openDefault || !close || !principalOf || !freePrincipal || !unparse || !freeName)
        return std::string();
    std::string found;
    Context context = nullptr;
    if (init(&context) != 0) return found;
    Cache cache = nullptr;
    if (openDefault(context, &cache) == 0) {
        Principal principal = nullptr;
        if (principalOf(context, cache, &principal) == 0) {
            char* name = nullptr;
            if (unparse(context, principal, &name) == 0 && name) {
                found = name;
                freeName(context, name);
            }
            freePrincipal(context, principal);
        }
        close(context, cache);
    }
    freeContext(context);
    return found;
}
