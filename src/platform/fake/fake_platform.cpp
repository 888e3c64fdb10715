/*
 * Builds a platform out of in-memory fakes around one shared FakeDesktop and FakeClock. The
 * desktop, automation and clipboard parts are views of that one desktop, so what one of them
 * changes can show up in the others. LinkedDesktopView also joins the desktop to the shortcut
 * loop: focus changes flow to the loop's hooks, and the loop asks the desktop which windows belong
 * to the program. The factories are layered: the variant that takes a scene file loads it and
 * hands the scene to make_fake_desktop_platform, and make_fake_platform picks one of the two and
 * keeps just the platform. Errors travel back as a failed Result.
 */
#include "platform/fake/fake_platform.h"

#include "platform/fake/fake_badge_window.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_installation.h"
#include "platform/fake/fake_monitors.h"
#include "platform/fake/fake_panel_window.h"
#include "platform/fake/fake_shortcut_loop.h"
#include "platform/fake/fake_system.h"
#include "platform/fake/fake_views.h"
#include "platform/fake/scene_loader.h"

namespace quorvel::platform::fake {
namespace {

// Hands the desktop's foreground and focus changes to the shortcut loop's WinEvent hooks
// while the platform lives: the desktop view drops the link when the platform goes.
class LinkedDesktopView final : public Desktop {
 public:
  // Members are initialised in declaration order, so view_ takes its pointer before desktop_ moves
  // it away. Swapping the two declarations would hand view_ an emptied pointer.
  LinkedDesktopView(std::shared_ptr<FakeDesktop> desktop, FakeShortcutLoop& loop)
      : view_(desktop), desktop_(std::move(desktop)) {
    // The loop gets a weak pointer, so its test does not keep the desktop alive. Once the desktop
    // is gone the test answers false, and the window counts as another program's.
    std::weak_ptr<FakeDesktop> weak = desktop_;
    loop.set_own_window_test([weak](WindowHandle window) {
      auto desktop = weak.lock();
      return desktop && desktop->api_window_process(window) == desktop->self_process();
    });
    // The listener holds a plain reference to the loop, so it must not run after the loop is
    // destroyed.
    desktop_->set_focus_listener([&loop](std::uint32_t event, WindowHandle window) {
      loop.raise_win_event(event, window);
    });
  }
  // The desktop is shared and can outlive the platform, for example through
  // FakeDesktopPlatform::desktop. A listener left in place would then call into a destroyed loop
  // on the next focus change.
  ~LinkedDesktopView() override { desktop_->set_focus_listener(nullptr); }

  WindowHandle foreground_window() override { return view_.foreground_window(); }
  WindowHandle root_ancestor(WindowHandle w) override { return view_.root_ancestor(w); }
  WindowThreadProcess window_thread_process(WindowHandle w) override { return view_.window_thread_process(w); }
  ProcessId current_process_id() override { return view_.current_process_id(); }
  bool is_window(WindowHandle w) override { return view_.is_window(w); }
  std::optional<std::string> class_name(WindowHandle w) override { return view_.class_name(w); }
  std::string window_title(WindowHandle w) override { return view_.window_title(w); }
  std::uint64_t window_style(WindowHandle w) override { return view_.window_style(w); }
  bool set_foreground_window(WindowHandle w) override { return view_.set_foreground_window(w); }
  std::optional<Rect> window_rect(WindowHandle w) override { return view_.window_rect(w); }
  std::optional<Point> client_to_screen(WindowHandle w, Point p) override { return view_.client_to_screen(w, p); }
  std::optional<ThreadCaret> gui_thread_caret(ThreadId t) override { return view_.gui_thread_caret(t); }
  std::optional<std::string> process_image_path(ProcessId p) override { return view_.process_image_path(p); }
  IntegrityQuery process_integrity(ProcessId p) override { return view_.process_integrity(p); }
  IntegrityQuery own_integrity() override { return view_.own_integrity(); }
  bool is_key_down(std::uint16_t vk) override { return view_.is_key_down(vk); }
  std::uint32_t send_ctrl_v() override { return view_.send_ctrl_v(); }
  MessageReply<std::uint32_t> send_get_text_length(WindowHandle w, std::uint32_t t) override {
    return view_.send_get_text_length(w, t);
  }
  MessageReply<std::u16string> send_get_text(WindowHandle w, std::uint32_t units, std::uint32_t t) override {
    return view_.send_get_text(w, units, t);
  }
  MessageReply<std::uint64_t> send_get_selection(WindowHandle w, std::uint32_t t) override {
    return view_.send_get_selection(w, t);
  }

 private:
  DesktopView view_;
  std::shared_ptr<FakeDesktop> desktop_;
};

}  // namespace

// The clock comes first because the desktop is created on it, and the scene is loaded before the
// platform is put together. A scene that fails to load therefore returns its error with no
// platform built, and focus changes made during the load reach no shortcut loop, since the
// listener is set later.
Result<FakeDesktopPlatform> make_fake_desktop_platform(const Scene& scene, ClockMode mode) {
  FakeDesktopPlatform made;
  made.clock = std::make_shared<FakeClock>(mode);
  made.desktop = FakeDesktop::create(made.clock);
  if (auto loaded = made.desktop->load(scene); !loaded) return fail(loaded.error());

  auto platform = std::make_unique<Platform>();
  platform->clock = std::make_unique<ClockView>(made.clock);
  platform->system = std::make_unique<FakeSystem>();
  platform->installation = std::make_unique<FakeInstallation>();
  // Held in a local first because the panel window needs a reference to the monitors. Moving the
  // unique_ptr afterwards hands over ownership but leaves the object at its address, so the
  // reference stays valid. The shortcut loop below is handled the same way.
  auto monitors = std::make_unique<FakeMonitors>();
  platform->panel_window = std::make_unique<FakePanelWindow>(*monitors);
  platform->monitors = std::move(monitors);
  platform->badge_window = std::make_unique<FakeBadgeWindow>();
  auto loop = std::make_unique<FakeShortcutLoop>();
  platform->desktop = std::make_unique<LinkedDesktopView>(made.desktop, *loop);
  platform->shortcut_loop = std::move(loop);
  platform->automation = std::make_unique<AutomationView>(made.desktop);
  platform->clipboard = std::make_unique<ClipboardView>(made.desktop);
  made.platform = std::move(platform);
  return made;
}

Result<FakeDesktopPlatform> load_fake_desktop_platform(const std::string& scene_file, ClockMode mode) {
  auto scene = load_scene_file(scene_file);
  if (!scene) return fail(scene.error());
  auto made = make_fake_desktop_platform(*scene, mode);
  // Errors from building the desktop do not pass through the file loader, so the file name is
  // added here. Errors from load_scene_file go back unchanged.
  if (!made) return fail("scene " + scene_file + ": " + made.error());
  return made;
}

Result<std::unique_ptr<Platform>> make_fake_platform(const std::string& scene_file) {
  auto made = scene_file.empty() ? make_fake_desktop_platform(Scene{}, ClockMode::Real)
                                 : load_fake_desktop_platform(scene_file, ClockMode::Real);
  if (!made) return fail(made.error());
  // The local clock and desktop pointers end here. The desktop lives on through the shared pointer
  // in LinkedDesktopView.
  return std::move(made->platform);
}

}  // namespace quorvel::platform::fake
