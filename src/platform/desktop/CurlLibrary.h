// @file libcurl opened at run time. Its chain of libraries (TLS, LDAP, SSH, IDN, ...) costs more to
// map and link than the rest of the game's, and nothing before the first frame needs the network,
// so the game binary does not link it: the HTTP worker opens it when the first request comes.
#pragma once

#include <curl/curl.h>

#include <string>

namespace platform {

// The libcurl functions the HTTP client calls, resolved once per library.
struct CurlApi {
    decltype(&curl_global_init) global_init;
    decltype(&curl_version_info) version_info;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_wakeup) multi_wakeup;
};

// Opens the library (any thread, once per name; later calls return the same answer) and runs
// curl_global_init. Null, with one error line in the log, when it is missing or lacks a function.
// The library stays loaded until the process ends.
const CurlApi* openCurl(const std::string& library);

}  // namespace platform
