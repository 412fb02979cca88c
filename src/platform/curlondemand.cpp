// libcurl is opened the first time the program makes a transfer (mail, a favourite's
// page) instead of being linked: it brings some fifteen libraries of its own (TLS, SSH,
// LDAP, Kerberos...) that every start of the program would otherwise load, and most
// sessions never use it.
//
// The functions the program calls are defined here and hand over to the library's own.
// A function of libcurl that is not here fails to link: add it to the table below.
// Without the library on the system, transfers fail with CURLE_FAILED_INIT and a message
// that says so.

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace {

struct Library
{
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    bool loaded = false;
};

template <typename F> bool Find(void* handle, const char* name, F* function)
{
    *function = reinterpret_cast<F>(::dlsym(handle, name));
    return *function != nullptr;
}

Library Load()
{
    Library lib;
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "libcurl could not be opened: %s\n", ::dlerror());
        return lib;
    }
    lib.loaded = Find(handle, "curl_global_init", &lib.globalInit) &&
                 Find(handle, "curl_easy_init", &lib.easyInit) &&
                 Find(handle, "curl_easy_setopt", &lib.easySetopt) &&
                 Find(handle, "curl_easy_perform", &lib.easyPerform) &&
                 Find(handle, "curl_easy_getinfo", &lib.easyGetinfo) &&
                 Find(handle, "curl_easy_cleanup", &lib.easyCleanup) &&
                 Find(handle, "curl_easy_strerror", &lib.easyStrerror) &&
                 Find(handle, "curl_slist_append", &lib.slistAppend) &&
                 Find(handle, "curl_slist_free_all", &lib.slistFreeAll) &&
                 Find(handle, "curl_multi_init", &lib.multiInit) &&
                 Find(handle, "curl_multi_add_handle", &lib.multiAddHandle) &&
                 Find(handle, "curl_multi_remove_handle", &lib.multiRemoveHandle) &&
                 Find(handle, "curl_multi_perform", &lib.multiPerform) &&
                 Find(handle, "curl_multi_poll", &lib.multiPoll) &&
                 Find(handle, "curl_multi_info_read", &lib.multiInfoRead) &&
                 Find(handle, "curl_multi_cleanup", &lib.multiCleanup);
    if (!lib.loaded) {
        std::fprintf(stderr, "libcurl lacks a function the program needs\n");
        lib = Library{};
    }
    return lib;
}

const Library& Curl()
{
    static const Library lib = Load();
    return lib;
}

} // namespace

extern "C" {

CURLcode curl_global_init(long flags)
{
    return Curl().loaded ? Curl().globalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init()
{
    return Curl().loaded ? Curl().easyInit() : nullptr;
}

// The value's type follows from the option's number, as the library itself reads it.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    if (!Curl().loaded)
        return CURLE_FAILED_INIT;
    const auto set = Curl().easySetopt;
    va_list args;
    va_start(args, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        code = set(curl, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        code = set(curl, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        code = set(curl, option, va_arg(args, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        code = set(curl, option, va_arg(args, curl_off_t));
    else
        code = set(curl, option, va_arg(args, void*));
    va_end(args);
    return code;
}

CURLcode curl_easy_perform(CURL* curl)
{
    return Curl().loaded ? Curl().easyPerform(curl) : CURLE_FAILED_INIT;
}

// Every query hands a pointer to where the answer goes.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    if (!Curl().loaded)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    return Curl().easyGetinfo(curl, info, out);
}

void curl_easy_cleanup(CURL* curl)
{
    if (Curl().loaded)
        Curl().easyCleanup(curl);
}

const char* curl_easy_strerror(CURLcode code)
{
    if (!Curl().loaded)
        return "a biblioteca libcurl não está instalada ou não pôde ser aberta";
    return Curl().easyStrerror(code);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text)
{
    return Curl().loaded ? Curl().slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list)
{
    if (Curl().loaded)
        Curl().slistFreeAll(list);
}

CURLM* curl_multi_init()
{
    return Curl().loaded ? Curl().multiInit() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl)
{
    return Curl().loaded ? Curl().multiAddHandle(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl)
{
    return Curl().loaded ? Curl().multiRemoveHandle(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running)
{
    return Curl().loaded ? Curl().multiPerform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd* extra, unsigned int count, int timeoutMs,
                          int* ready)
{
    return Curl().loaded ? Curl().multiPoll(multi, extra, count, timeoutMs, ready)
                         : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left)
{
    return Curl().loaded ? Curl().multiInfoRead(multi, left) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi)
{
    return Curl().loaded ? Curl().multiCleanup(multi) : CURLM_INTERNAL_ERROR;
}

} // extern "C"
