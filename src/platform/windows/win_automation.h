#pragma once
// The automation interface over UI Automation's COM client (CUIAutomation, in-process). The
// client enters the multithreaded apartment on the thread that creates it and leaves it when
// it is destroyed; its elements are used on that thread only and released before it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>
#include <oaidl.h>

#include "platform/api/automation.h"

namespace quorvel::platform::windows {

// Cross-process UI Automation calls wait at most this long for the other program, as the
// window-message reads do.
inline constexpr DWORD kAutomationCallTimeoutMs = 300;

class WindowsAutomation final : public Automation {
 public:
  Result<std::unique_ptr<AutomationClient>> create_client() override;
};

// A runtime id's SAFEARRAY of 32-bit integers, lower to upper bound; elements that cannot be
// fetched are skipped. Nullopt for no array, an array of another type or more than one
// dimension.
std::optional<std::vector<std::int32_t>> runtime_id_from(SAFEARRAY* array);

// A BSTR as UTF-8 (unpaired surrogates as U+FFFD); null is the empty text.
std::string utf8_from_bstr(BSTR text);
// A BSTR as UTF-16 units, its embedded length honoured; null is the empty text.
std::u16string utf16_from_bstr(BSTR text);

}  // namespace quorvel::platform::windows
