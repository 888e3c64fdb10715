// Shows the badge beside a classic Edit holding a note section and saves the screen as a
// BMP file, to look at how the badge is drawn under Wine:
//   scripts/wine-tests.sh build-windows build-windows/bin/quorvel-badge-screenshot.exe OUT.bmp

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/windows/win_badge_window.h"
#include "support/windows/edit_window_thread.h"

namespace {

// Keeps this thread's windows handling messages, painting included, while the time passes; a plain
// sleep would leave them unserved.
void pump_for(DWORD ms) {
  const DWORD start = ::GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  while (::GetTickCount() - start < ms) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::Sleep(10);
  }
}

bool save_screen(const wchar_t* path) {
  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  const int height = ::GetSystemMetrics(SM_CYSCREEN);
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
  // The previous object is kept so the bitmap can be taken out of the DC again: GetDIBits requires
  // that it is not selected into one.
  HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  ::SelectObject(memory, previous);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  // A positive height means the rows are stored bottom-up, the usual BMP order.
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  // Each BMP row is padded to a multiple of 4 bytes: a width of 1366 needs 4098 bytes and gets
  // 4100.
  const int stride = (width * 3 + 3) & ~3;
  std::vector<char> pixels(static_cast<std::size_t>(stride) * height);
  ::GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  // 24-bit pixels need no colour table, so they follow the two headers directly, at 14 + 40 = 54
  // bytes.
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  return static_cast<bool>(out);
}

}  // namespace

// Exits with 2 on wrong usage, 1 when the badge cannot be created or the picture not saved, and 0
// otherwise.
int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: quorvel-badge-screenshot OUT.bmp\n", stderr);
    return 2;
  }
  ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  quorvel::platform::windows::testing::EditWindowThread practice;
  const auto& fields = practice.fields();
  // SetFocus works only for windows of the calling thread's queue, so this runs on the edit
  // window's own thread; run returns once the task is done.
  practice.run([&] {
    ::SetWindowTextW(fields.multi, L"S: Bella, 4 y FS Labrador, vomiting since yesterday.\r\nO: T 38.9 \u00b0C, HR 120");
    ::SetFocus(fields.multi);
  });
  RECT field{};
  ::GetWindowRect(fields.multi, &field);

  quorvel::platform::windows::WindowsBadgeWindow badge;
  if (!badge.ensure_created(235)) return 1;
  quorvel::platform::BadgeContent content;
  content.fill = {0x1F, 0x7A, 0x3D};
  content.lines = {{"Inserted", quorvel::platform::FontWeight::Semibold},
                   {"Subjective \xE2\x80\x94 Bella", quorvel::platform::FontWeight::Normal}};
  const int width = 190;
  const int height = 50;
  // GetWindowRect gives screen coordinates, so the badge starts 12 pixels right of the field,
  // level with its top: a right edge at 350 puts it from 362 to 552.
  badge.show({field.right + 12, field.top, field.right + 12 + width, field.top + height}, 10, content);
  pump_for(1500);
  return save_screen(argv[1]) ? 0 : 1;
}
