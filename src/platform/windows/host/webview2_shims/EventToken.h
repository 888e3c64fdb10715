#pragma once
// WebView2.h includes the Windows SDK's EventToken.h, which MinGW-w64 does not ship. This is
// its one declaration, as the SDK defines it.
typedef struct EventRegistrationToken {
  __int64 value;
} EventRegistrationToken;
