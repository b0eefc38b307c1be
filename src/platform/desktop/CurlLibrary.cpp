#include "platform/desktop/CurlLibrary.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/services/Log.h"

namespace platform {

namespace {

template <class Fn>
bool resolve(void* handle, const char* name, Fn& out, std::string& missing) {
    out = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!out && missing.empty()) missing = name;
    return out != nullptr;
}

std::unique_ptr<CurlApi> load(const std::string& library) {
    // Never closed: libcurl and its TLS library keep state for the life of the process.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        log::errorf("HTTP: cannot load {} ({}); the game goes on without the network", library,
                    why ? why : "unknown reason");
        return nullptr;
    }
    auto api = std::make_unique<CurlApi>();
    std::string missing;
    resolve(handle, "curl_global_init", api->global_init, missing);
    resolve(handle, "curl_version_info", api->version_info, missing);
    resolve(handle, "curl_easy_init", api->easy_init, missing);
    resolve(handle, "curl_easy_cleanup", api->easy_cleanup, missing);
    resolve(handle, "curl_easy_setopt", api->easy_setopt, missing);
    resolve(handle, "curl_easy_getinfo", api->easy_getinfo, missing);
    resolve(handle, "curl_easy_strerror", api->easy_strerror, missing);
    resolve(handle, "curl_slist_append", api->slist_append, missing);
    resolve(handle, "curl_slist_free_all", api->slist_free_all, missing);
    resolve(handle, "curl_multi_init", api->multi_init, missing);
    resolve(handle, "curl_multi_cleanup", api->multi_cleanup, missing);
    resolve(handle, "curl_multi_add_handle", api->multi_add_handle, missing);
    resolve(handle, "curl_multi_remove_handle", api->multi_remove_handle, missing);
    resolve(handle, "curl_multi_perform", api->multi_perform, missing);
    resolve(handle, "curl_multi_info_read", api->multi_info_read, missing);
    resolve(handle, "curl_multi_poll", api->multi_poll, missing);
    resolve(handle, "curl_multi_wakeup", api->multi_wakeup, missing);
    if (!missing.empty()) {
        log::errorf("HTTP: {} has no {} (too old a libcurl?); the game goes on without the network", library,
                    missing);
        return nullptr;
    }
    if (CURLcode rc = api->global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
        log::errorf("HTTP: {} did not start (code {}); the game goes on without the network", library,
                    static_cast<int>(rc));
        return nullptr;
    }
    return api;
}

}  // namespace

const CurlApi* openCurl(const std::string& library) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<CurlApi>> opened;
    std::lock_guard lock(mutex);
    auto it = opened.find(library);
    if (it == opened.end()) it = opened.emplace(library, load(library)).first;
    return it->second.get();
}

}  // namespace platform
