#include "insert/clipboard_commands.h"

#include <string>

#include "common/utf8.h"
#include "insert/clipboard_service.h"
#include "insert/insert_request.h"

namespace quorvel::insert {
void register_clipboard_commands(bridge::Registry& registry, ClipboardService* clipboard) {
  // Both may wait up to 200 ms for a clipboard another program holds: async, never the UI thread.
  registry.add("copy_text", bridge::RunsOn::Async, {bridge::string_arg("text")},
               [clipboard](const Json& args) -> bridge::Answer {
                 const auto& text = args["text"].get_ref<const std::string&>();
                 if (utf8::utf16_length(text) > kMaxTextUnits) return fail(kTextTooLong);
                 // A desktop without a clipboard cannot place anything: the copy failed.
                 if (!clipboard) return Json(false);
                 return Json(clipboard->copy_text(utf8::to_utf16(text)));
               });

  registry.add("clear_clipboard", bridge::RunsOn::Async, {}, [clipboard](const Json&) -> bridge::Answer {
    if (clipboard) clipboard->clear_own_text();
    return Json(nullptr);
  });
}

void shutdown_clipboard(ClipboardService* clipboard) {
  if (!clipboard) return;
  clipboard->stop_clearing();
  clipboard->clear_own_text();
}

}  // namespace quorvel::insert
