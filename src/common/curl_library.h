#pragma once
// libcurl, opened the first time a URL is read or a request is made instead of when the
// program starts: libcurl and the libraries it brings take longer to load than anything
// else the program links, and nothing at start-up needs them.

#include <curl/curl.h>

#include <memory>

#include "common/result.h"

namespace quorvel::curl {

// The libcurl functions the program calls.
struct Library {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_free) free = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url_strerror) url_strerror = nullptr;
};

// The system's libcurl, opened and initialised once (any thread may ask first), or why it
// could not be; the answer of the first call stands for the run.
Result<const Library*> library();

// Opens the library of that file name and finds every function; for library() and its tests.
Result<Library> open_library(const char* file_name);

// Owners of a URL handle and of text libcurl hands out; such things exist only once the
// library has loaded.
struct UrlHandleDeleter {
  void operator()(CURLU* handle) const { (*library())->url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;
struct TextDeleter {
  void operator()(char* text) const { (*library())->free(text); }
};
using Text = std::unique_ptr<char, TextDeleter>;

}  // namespace quorvel::curl
