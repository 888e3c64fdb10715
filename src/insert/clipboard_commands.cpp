#include "insert/clipboard_commands.h"

#include <cstddef>
#include <string>

#include "common/utf8.h"
#include "insert/clipboard_service.h"

namespace quorvel::insert {
namespace {

constexpr std::size_t kCopyLimitUnits = 100000;  // UTF-16 code units, as for insert
constexpr const char* kCopyTooLong = "text is too long";

}  // namespace

void register_clipboard_commands(bridge::Registry& registry, app::Services& services) {
  // Both may wait up to 200 ms for a clipboard another program holds: async, never the UI thread.
  registry.add("copy_text", bridge::RunsOn::Async, {bridge::string_arg("text")},
               [&services](const Json& args) -> bridge::Answer {
                 const auto& text = args["text"].get_ref<const std::string&>();
                 if (utf8::utf16_length(text) > kCopyLimitUnits) return fail(kCopyTooLong);
                 // A desktop without a clipboard cannot place anything: the copy failed.
                 if (!services.clipboard) return Json(false);
                 return Json(services.clipboard->copy_text(utf8::to_utf16(text)));
               });

  registry.add("clear_clipboard", bridge::RunsOn::Async, {}, [&services](const Json&) -> bridge::Answer {
    if (services.clipboard) services.clipboard->clear_own_text();
    return Json(nullptr);
  });
}

void shutdown_clipboard(app::Services& services) {
  if (!services.clipboard) return;
  services.clipboard->stop_clearing();
  services.clipboard->clear_own_text();
}

}  // namespace quorvel::insert
