#include "platform/windows/win_automation.h"

#include <utility>

#include "platform/windows/uia_client_declarations.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win_error.h"

namespace quorvel::platform::windows {
namespace {

// Holds one COM reference and releases it on every path out.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() { reset(); }
  ComRef(ComRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;

  T* operator->() const { return object_; }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  T** out() {
    reset();
    return &object_;
  }
  void** out_void() { return reinterpret_cast<void**>(out()); }
  void reset() {
    if (object_ != nullptr) object_->Release();
    object_ = nullptr;
  }

 private:
  T* object_ = nullptr;
};

// Owns a BSTR.
class Bstr {
 public:
  ~Bstr() { ::SysFreeString(text_); }
  BSTR* out() { return &text_; }
  BSTR get() const { return text_; }

 private:
  BSTR text_ = nullptr;
};

// A failed call's error object, when it left one, is fetched and released so it does not
// linger on the thread.
bool succeeded(HRESULT result) {
  if (SUCCEEDED(result)) return true;
  IErrorInfo* info = nullptr;
  if (::GetErrorInfo(0, &info) == S_OK && info != nullptr) info->Release();
  return false;
}

std::optional<bool> flag(HRESULT result, BOOL value) {
  if (!succeeded(result)) return std::nullopt;
  return value != FALSE;
}

std::optional<std::size_t> range_length(uia::IUIAutomationTextRange* range) {
  Bstr text;
  if (!succeeded(range->GetText(-1, text.out()))) return std::nullopt;
  return utf16_from_bstr(text.get()).size();
}

class UiaElement final : public AutomationElement {
 public:
  explicit UiaElement(ComRef<uia::IUIAutomationElement> element) : element_(std::move(element)) {}

  std::optional<ProcessId> process_id() override {
    int value = 0;
    if (!succeeded(element_->get_CurrentProcessId(&value))) return std::nullopt;
    return static_cast<ProcessId>(value);
  }
  std::optional<std::int32_t> control_type() override {
    int value = 0;
    if (!succeeded(element_->get_CurrentControlType(&value))) return std::nullopt;
    return value;
  }
  std::optional<bool> is_enabled() override {
    BOOL value = FALSE;
    return flag(element_->get_CurrentIsEnabled(&value), value);
  }
  std::optional<bool> is_password() override {
    BOOL value = FALSE;
    return flag(element_->get_CurrentIsPassword(&value), value);
  }
  std::optional<bool> is_keyboard_focusable() override {
    BOOL value = FALSE;
    return flag(element_->get_CurrentIsKeyboardFocusable(&value), value);
  }
  std::optional<std::string> name() override {
    Bstr text;
    if (!succeeded(element_->get_CurrentName(text.out()))) return std::nullopt;
    return utf8_from_bstr(text.get());
  }
  std::optional<std::string> automation_id() override {
    Bstr text;
    if (!succeeded(element_->get_CurrentAutomationId(text.out()))) return std::nullopt;
    return utf8_from_bstr(text.get());
  }
  std::optional<WindowHandle> native_window() override {
    void* window = nullptr;
    if (!succeeded(element_->get_CurrentNativeWindowHandle(&window))) return std::nullopt;
    return static_cast<WindowHandle>(reinterpret_cast<std::intptr_t>(window));
  }
  std::optional<bool> is_multi_line() override { return std::nullopt; }
  std::optional<Rect> bounding_rectangle() override {
    RECT rect{};
    if (!succeeded(element_->get_CurrentBoundingRectangle(&rect))) return std::nullopt;
    return Rect{rect.left, rect.top, rect.right, rect.bottom};
  }
  std::optional<std::vector<std::int32_t>> runtime_id() override {
    SAFEARRAY* array = nullptr;
    if (!succeeded(element_->GetRuntimeId(&array))) return std::nullopt;
    auto ids = runtime_id_from(array);
    if (array != nullptr) ::SafeArrayDestroy(array);
    return ids;
  }

  bool has_value_pattern() override { return static_cast<bool>(value_pattern()); }
  bool has_text_pattern() override { return static_cast<bool>(text_pattern()); }
  std::optional<bool> value_is_read_only() override {
    auto pattern = value_pattern();
    if (!pattern) return std::nullopt;
    BOOL value = FALSE;
    return flag(pattern->get_CurrentIsReadOnly(&value), value);
  }
  std::optional<std::u16string> value() override {
    auto pattern = value_pattern();
    if (!pattern) return std::nullopt;
    Bstr text;
    if (!succeeded(pattern->get_CurrentValue(text.out()))) return std::nullopt;
    return utf16_from_bstr(text.get());
  }
  std::optional<TextPatternReading> read_text_pattern() override {
    auto pattern = text_pattern();
    if (!pattern) return std::nullopt;
    ComRef<uia::IUIAutomationTextRange> document;
    if (!succeeded(pattern->get_DocumentRange(document.out())) || !document) return std::nullopt;
    Bstr text;
    if (!succeeded(document->GetText(-1, text.out()))) return std::nullopt;
    TextPatternReading reading{utf16_from_bstr(text.get()), std::nullopt};
    reading.selection = selection_of(*pattern.get(), *document.get());
    return reading;
  }

 private:
  ComRef<uia::IUIAutomationValuePattern> value_pattern() {
    ComRef<uia::IUIAutomationValuePattern> pattern;
    if (!succeeded(element_->GetCurrentPatternAs(uia::kValuePatternId, __uuidof(uia::IUIAutomationValuePattern),
                                                 pattern.out_void()))) {
      pattern.reset();
    }
    return pattern;
  }
  ComRef<uia::IUIAutomationTextPattern> text_pattern() {
    ComRef<uia::IUIAutomationTextPattern> pattern;
    if (!succeeded(element_->GetCurrentPatternAs(uia::kTextPatternId, __uuidof(uia::IUIAutomationTextPattern),
                                                 pattern.out_void()))) {
      pattern.reset();
    }
    return pattern;
  }

  // The first selected range, placed by the length of the document up to its start.
  static std::optional<TextSelection> selection_of(uia::IUIAutomationTextPattern& pattern,
                                                   uia::IUIAutomationTextRange& document) {
    ComRef<uia::IUIAutomationTextRangeArray> ranges;
    if (!succeeded(pattern.GetSelection(ranges.out())) || !ranges) return std::nullopt;
    int count = 0;
    if (!succeeded(ranges->get_Length(&count)) || count < 1) return std::nullopt;
    ComRef<uia::IUIAutomationTextRange> selected;
    if (!succeeded(ranges->GetElement(0, selected.out())) || !selected) return std::nullopt;
    ComRef<uia::IUIAutomationTextRange> before;
    if (!succeeded(document.Clone(before.out())) || !before) return std::nullopt;
    if (!succeeded(before->MoveEndpointByRange(uia::kEndpointEnd, selected.get(), uia::kEndpointStart))) {
      return std::nullopt;
    }
    const auto start = range_length(before.get());
    const auto length = range_length(selected.get());
    if (!start || !length) return std::nullopt;
    return TextSelection{*start, *start + *length};
  }

  ComRef<uia::IUIAutomationElement> element_;
};

class UiaClient final : public AutomationClient {
 public:
  // `leave_apartment`: whether this thread entered COM for the client and leaves it after.
  UiaClient(ComRef<uia::IUIAutomation> automation, bool leave_apartment)
      : automation_(std::move(automation)), leave_apartment_(leave_apartment) {}
  ~UiaClient() override {
    automation_.reset();
    if (leave_apartment_) ::CoUninitialize();
  }

  std::unique_ptr<AutomationElement> focused_element() override {
    ComRef<uia::IUIAutomationElement> element;
    if (!succeeded(automation_->GetFocusedElement(element.out())) || !element) return nullptr;
    return std::make_unique<UiaElement>(std::move(element));
  }

 private:
  ComRef<uia::IUIAutomation> automation_;
  bool leave_apartment_;
};

std::string com_error_text(HRESULT result) { return error_text(static_cast<std::uint32_t>(result)); }

}  // namespace

Result<std::unique_ptr<AutomationClient>> WindowsAutomation::create_client() {
  const HRESULT entered = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(entered)) return fail("COM could not be started on this thread: " + com_error_text(entered));
  ComRef<uia::IUIAutomation> automation;
  const HRESULT created = ::CoCreateInstance(uia::kClsidCUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                             __uuidof(uia::IUIAutomation), automation.out_void());
  if (FAILED(created) || !automation) {
    automation.reset();
    ::CoUninitialize();
    return fail("UI Automation is not available: " + com_error_text(created));
  }
  // A program that does not answer costs each call at most the time-out, not UI Automation's
  // own 20 seconds. Windows 7 has no such setting; its calls keep the defaults.
  ComRef<uia::IUIAutomationWithTimeouts> timeouts;
  if (SUCCEEDED(automation->QueryInterface(__uuidof(uia::IUIAutomationWithTimeouts), timeouts.out_void())) &&
      timeouts) {
    timeouts->put_ConnectionTimeout(kAutomationCallTimeoutMs);
    timeouts->put_TransactionTimeout(kAutomationCallTimeoutMs);
  }
  return std::unique_ptr<AutomationClient>(std::make_unique<UiaClient>(std::move(automation), true));
}

std::optional<std::vector<std::int32_t>> runtime_id_from(SAFEARRAY* array) {
  if (array == nullptr || ::SafeArrayGetDim(array) != 1) return std::nullopt;
  VARTYPE type = VT_EMPTY;
  if (FAILED(::SafeArrayGetVartype(array, &type)) || type != VT_I4) return std::nullopt;
  LONG lower = 0;
  LONG upper = -1;
  if (FAILED(::SafeArrayGetLBound(array, 1, &lower)) || FAILED(::SafeArrayGetUBound(array, 1, &upper))) {
    return std::nullopt;
  }
  std::vector<std::int32_t> ids;
  for (LONG index = lower; index <= upper; ++index) {
    LONG value = 0;
    if (SUCCEEDED(::SafeArrayGetElement(array, &index, &value))) ids.push_back(static_cast<std::int32_t>(value));
  }
  return ids;
}

std::string utf8_from_bstr(BSTR text) {
  if (text == nullptr) return {};
  return narrow(std::wstring_view(text, ::SysStringLen(text)));
}

std::u16string utf16_from_bstr(BSTR text) {
  if (text == nullptr) return {};
  const std::wstring_view units(text, ::SysStringLen(text));
  return std::u16string(units.begin(), units.end());
}

}  // namespace quorvel::platform::windows
