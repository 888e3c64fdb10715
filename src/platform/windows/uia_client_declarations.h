#pragma once
// The UI Automation client interfaces we call, declared here because MinGW-w64 10 (Debian 12)
// ships a uiautomationclient.h without any of them (only the identifier constants), and its
// uiautomationcoreapi.h does not compile as C++ (a parameter named `new`). Each interface lists
// its methods in vtable order up to the last one we call; methods we never call are declared
// with untyped pointers, which keeps the slots without pulling in types we have no use for.
// Replace this file with the toolchain's header once MinGW-w64 provides them.

#include <windows.h>
#include <oaidl.h>
#include <unknwn.h>

namespace quorvel::platform::windows::uia {

// {ff48dba4-60ef-4201-aa87-54103eef594e}
inline constexpr CLSID kClsidCUIAutomation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};

inline constexpr int kValuePatternId = 10002;
inline constexpr int kTextPatternId = 10014;

enum TextPatternRangeEndpoint : int { kEndpointStart = 0, kEndpointEnd = 1 };

struct IUIAutomationTextRange : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Clone(IUIAutomationTextRange** cloned) = 0;
  virtual HRESULT STDMETHODCALLTYPE Compare(void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE CompareEndpoints(int, void*, int, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(int) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAttribute(int, VARIANT, BOOL, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindText(BSTR, BOOL, BOOL, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAttributeValue(int, VARIANT*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEnclosingElement(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE Move(int, int, int*) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(int, int, int, int*) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveEndpointByRange(TextPatternRangeEndpoint own, IUIAutomationTextRange* range,
                                                        TextPatternRangeEndpoint theirs) = 0;
};

struct IUIAutomationTextRangeArray : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Length(int* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetElement(int index, IUIAutomationTextRange** range) = 0;
};

struct IUIAutomationTextPattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE RangeFromPoint(POINT, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE RangeFromChild(void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSelection(IUIAutomationTextRangeArray** ranges) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVisibleRanges(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DocumentRange(IUIAutomationTextRange** range) = 0;
};

struct IUIAutomationValuePattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetValue(BSTR) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentValue(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsReadOnly(BOOL* read_only) = 0;
};

struct IUIAutomationElement : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** runtime_id) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirst(int, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAll(int, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache(int, void*, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(int, void*, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache(void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(int, VARIANT*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx(int, BOOL, VARIANT*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValue(int, VARIANT*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx(int, BOOL, VARIANT*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(int pattern, REFIID iid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPatternAs(int, REFIID, void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern(int, IUnknown**) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPattern(int, IUnknown**) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedParent(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedChildren(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentProcessId(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentControlType(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentLocalizedControlType(BSTR*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentName(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentAcceleratorKey(BSTR*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentAccessKey(BSTR*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentHasKeyboardFocus(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsKeyboardFocusable(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentAutomationId(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentClassName(BSTR*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentHelpText(BSTR*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentCulture(int*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsControlElement(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsContentElement(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsPassword(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentNativeWindowHandle(void** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentItemType(BSTR*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsOffscreen(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentOrientation(int*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentFrameworkId(BSTR*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsRequiredForForm(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentItemStatus(BSTR*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentBoundingRectangle(RECT* value) = 0;
};

struct IUIAutomation : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CompareElements(void*, void*, BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds(SAFEARRAY*, SAFEARRAY*, BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRootElement(IUIAutomationElement**) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(void* window, IUIAutomationElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT, IUIAutomationElement**) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(IUIAutomationElement** element) = 0;
};

// IUIAutomation has 55 methods; IUIAutomation2 (Windows 8 and later) adds the time-outs after
// them. Only its time-outs are called, so the slots in between are kept by count.
struct IUIAutomationWithTimeouts : IUnknown {
#define QUORVEL_UIA_SLOT(n) virtual HRESULT STDMETHODCALLTYPE slot_##n() = 0;
  QUORVEL_UIA_SLOT(1) QUORVEL_UIA_SLOT(2) QUORVEL_UIA_SLOT(3) QUORVEL_UIA_SLOT(4) QUORVEL_UIA_SLOT(5)
  QUORVEL_UIA_SLOT(6) QUORVEL_UIA_SLOT(7) QUORVEL_UIA_SLOT(8) QUORVEL_UIA_SLOT(9) QUORVEL_UIA_SLOT(10)
  QUORVEL_UIA_SLOT(11) QUORVEL_UIA_SLOT(12) QUORVEL_UIA_SLOT(13) QUORVEL_UIA_SLOT(14) QUORVEL_UIA_SLOT(15)
  QUORVEL_UIA_SLOT(16) QUORVEL_UIA_SLOT(17) QUORVEL_UIA_SLOT(18) QUORVEL_UIA_SLOT(19) QUORVEL_UIA_SLOT(20)
  QUORVEL_UIA_SLOT(21) QUORVEL_UIA_SLOT(22) QUORVEL_UIA_SLOT(23) QUORVEL_UIA_SLOT(24) QUORVEL_UIA_SLOT(25)
  QUORVEL_UIA_SLOT(26) QUORVEL_UIA_SLOT(27) QUORVEL_UIA_SLOT(28) QUORVEL_UIA_SLOT(29) QUORVEL_UIA_SLOT(30)
  QUORVEL_UIA_SLOT(31) QUORVEL_UIA_SLOT(32) QUORVEL_UIA_SLOT(33) QUORVEL_UIA_SLOT(34) QUORVEL_UIA_SLOT(35)
  QUORVEL_UIA_SLOT(36) QUORVEL_UIA_SLOT(37) QUORVEL_UIA_SLOT(38) QUORVEL_UIA_SLOT(39) QUORVEL_UIA_SLOT(40)
  QUORVEL_UIA_SLOT(41) QUORVEL_UIA_SLOT(42) QUORVEL_UIA_SLOT(43) QUORVEL_UIA_SLOT(44) QUORVEL_UIA_SLOT(45)
  QUORVEL_UIA_SLOT(46) QUORVEL_UIA_SLOT(47) QUORVEL_UIA_SLOT(48) QUORVEL_UIA_SLOT(49) QUORVEL_UIA_SLOT(50)
  QUORVEL_UIA_SLOT(51) QUORVEL_UIA_SLOT(52) QUORVEL_UIA_SLOT(53) QUORVEL_UIA_SLOT(54) QUORVEL_UIA_SLOT(55)
#undef QUORVEL_UIA_SLOT
  virtual HRESULT STDMETHODCALLTYPE get_AutoSetFocus(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AutoSetFocus(BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ConnectionTimeout(DWORD*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ConnectionTimeout(DWORD milliseconds) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TransactionTimeout(DWORD*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TransactionTimeout(DWORD milliseconds) = 0;
};

}  // namespace quorvel::platform::windows::uia

// The interface identifiers, so __uuidof and IID_PPV_ARGS work on the declarations above.
__CRT_UUID_DECL(quorvel::platform::windows::uia::IUIAutomation, 0x30cbe57d, 0xd9d0, 0x452a, 0xab, 0x13, 0x7a, 0xc5,
                0xac, 0x48, 0x25, 0xee)
__CRT_UUID_DECL(quorvel::platform::windows::uia::IUIAutomationWithTimeouts, 0x34723aff, 0x0c9d, 0x49d0, 0x98, 0x96,
                0x7a, 0xb5, 0x2d, 0xf8, 0xcd, 0x8a)
__CRT_UUID_DECL(quorvel::platform::windows::uia::IUIAutomationElement, 0xd22108aa, 0x8ac5, 0x49a5, 0x83, 0x7b, 0x37,
                0xbb, 0xb3, 0xd7, 0x59, 0x1e)
__CRT_UUID_DECL(quorvel::platform::windows::uia::IUIAutomationValuePattern, 0xa94cd8b1, 0x0844, 0x4cd6, 0x9d, 0x2d,
                0x64, 0x05, 0x37, 0xab, 0x39, 0xe9)
__CRT_UUID_DECL(quorvel::platform::windows::uia::IUIAutomationTextPattern, 0x32eba289, 0x3583, 0x42c9, 0x9c, 0x59,
                0x3b, 0x6d, 0x9a, 0x1e, 0x9b, 0x6a)
__CRT_UUID_DECL(quorvel::platform::windows::uia::IUIAutomationTextRange, 0xa543cc6a, 0xf4ae, 0x494b, 0x82, 0x39,
                0xc8, 0x14, 0x48, 0x11, 0x87, 0xa8)
__CRT_UUID_DECL(quorvel::platform::windows::uia::IUIAutomationTextRangeArray, 0xce4ae76a, 0xe717, 0x4c98, 0x81,
                0xea, 0x47, 0x37, 0x1d, 0x02, 0x8e, 0xb6)
