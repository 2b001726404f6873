#pragma once
// libsmbclient, loaded when the first smb:// path is used (dlopen), so that
// a kovira that never reaches a server runs where the library is missing.

#include <libsmbclient.h>

#include <string>

#define KOVIRA_SMBC_FUNCTIONS(X)                                                                          \
    X(smbc_new_context) X(smbc_init_context) X(smbc_free_context) X(smbc_setOptionUserData)              \
    X(smbc_getOptionUserData) X(smbc_setFunctionAuthDataWithContext) X(smbc_setOptionDebugToStderr)      \
    X(smbc_setDebug) X(smbc_setOptionUseKerberos) X(smbc_setOptionFallbackAfterKerberos)                 \
    X(smbc_setOptionUseCCache) X(smbc_setOptionNoAutoAnonymousLogin) X(smbc_getFunctionStat)             \
    X(smbc_getFunctionChmod) X(smbc_getFunctionSetxattr) X(smbc_getFunctionOpendir)                      \
    X(smbc_getFunctionReaddirPlus2) X(smbc_getFunctionClosedir) X(smbc_getFunctionOpen)                  \
    X(smbc_getFunctionRead) X(smbc_getFunctionLseek) X(smbc_getFunctionClose)                        \
    X(smbc_getFunctionGetCachedServer) X(smbc_getFunctionCheckServer) X(smbc_getFunctionAddCachedServer)  \
    X(smbc_setFunctionAddCachedServer)

struct SmbLibrary {
#define KOVIRA_SMBC_POINTER(name) decltype(&::name) name = nullptr;
    KOVIRA_SMBC_FUNCTIONS(KOVIRA_SMBC_POINTER)
#undef KOVIRA_SMBC_POINTER
    // True when contexts may work in threads side by side: Samba's
    // libraries were given their thread functions before any context.
    bool Threads = false;
    // The library as dlopen gave it, for what its dependencies export.
    void* Handle = nullptr;
};

// The library with every function, loaded once; null, with the reason in
// `why`, when it or one of its functions cannot be found.
const SmbLibrary* LoadSmbLibrary(std::string& why);

// The principal ("user@REALM") of the Kerberos ticket libsmbclient would
// log in with: the default credential cache (KRB5CCNAME, else the
// default) of the Kerberos library it loaded itself. Empty when that
// cache holds none, or the library has no Kerberos.
std::string KerberosTicketPrincipal(const SmbLibrary& library);
