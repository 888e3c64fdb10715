#pragma once
// Whether the tests run under Wine (its ntdll exports wine_get_version), for the rows where
// Wine is more lenient than Windows and so proves nothing about it.

#include <windows.h>

namespace quorvel::platform::windows::testing {

inline bool under_wine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace quorvel::platform::windows::testing
