#include "insert/clipboard_commands.h"

#include <string>

#include "common/utf8.h"
#include "insert/clipboard_service.h"
#include "insert/insert_request.h"

namespace quorvel::insert {
void register_clipboard_commands(bridge::Registry& registry, app::Services& services) {
  // Both may wait up to 200 ms for a clipboard another program holds: async, never the UI thread.
  registry.add("copy_text", bridge::RunsOn::Async, {bridge::string_arg("text")},
               [&services](const Json& args) -> bridge::Answer {
                 const auto& text = args["text"].get_ref<const std::string&>();
                 if (utf8::utf16_length(text) > kMaxTextUnits) return fail(kTextTooLong);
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
