/*
 * Loads libcurl at run time and fills a table of function pointers for the rest of the program.
 * The first call to library() opens the file, looks up each function and runs libcurl's global
 * initialisation; later calls share that stored outcome. A table with a missing function is never
 * handed out.
 */
#include "common/curl_library.h"

#include <dlfcn.h>

#include <string>

namespace quorvel::curl {
namespace {

// The ABI every libcurl since 7.16 keeps; the packages name their dependency by it too.
constexpr char kLibraryFile[] = "libcurl.so.4";

// Keeps only the first missing name, so the lookups can run in a row and be checked once at the
// end.
template <typename Function>
bool find(void* handle, const char* name, Function& function, std::string& missing) {
  function = reinterpret_cast<Function>(::dlsym(handle, name));
  if (!function && missing.empty()) missing = name;
  return function != nullptr;
}

}  // namespace

Result<Library> open_library(const char* file_name) {
  // RTLD_NOW resolves undefined functions here, so a broken library fails at opening and not in
  // the middle of a later call.
  void* handle = ::dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* reason = ::dlerror();
    return fail(std::string("libcurl could not be loaded: ") + (reason ? reason : file_name));
  }
  Library library;
  std::string missing;
  find(handle, "curl_global_init", library.global_init, missing);
  find(handle, "curl_easy_init", library.easy_init, missing);
  find(handle, "curl_easy_cleanup", library.easy_cleanup, missing);
  find(handle, "curl_easy_setopt", library.easy_setopt, missing);
  find(handle, "curl_easy_getinfo", library.easy_getinfo, missing);
  find(handle, "curl_easy_perform", library.easy_perform, missing);
  find(handle, "curl_easy_strerror", library.easy_strerror, missing);
  find(handle, "curl_slist_append", library.slist_append, missing);
  find(handle, "curl_slist_free_all", library.slist_free_all, missing);
  find(handle, "curl_free", library.free, missing);
  find(handle, "curl_url", library.url, missing);
  find(handle, "curl_url_cleanup", library.url_cleanup, missing);
  find(handle, "curl_url_get", library.url_get, missing);
  find(handle, "curl_url_set", library.url_set, missing);
  find(handle, "curl_url_strerror", library.url_strerror, missing);
  if (!missing.empty()) {
    ::dlclose(handle);
    return fail(std::string("libcurl (") + file_name + ") is too old: it has no " + missing);
  }
  // The library stays open for the rest of the run: its handles outlive any caller.
  return library;
}

Result<const Library*> library() {
  // A function-local static is initialised once even when threads race to it.
  static const Result<Library> loaded = []() -> Result<Library> {
    auto opened = open_library(kLibraryFile);
    if (!opened) return opened;
    // Must precede any other libcurl use; inside the static's initialiser it runs once, with other
    // threads waiting for it.
    if (const CURLcode code = opened->global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
      return fail(std::string("libcurl could not start: ") + opened->easy_strerror(code));
    }
    return opened;
  }();
  if (!loaded) return fail(loaded.error());
  // Points into the static, so callers may keep the pointer but do not own it.
  return &*loaded;
}

}  // namespace quorvel::curl
