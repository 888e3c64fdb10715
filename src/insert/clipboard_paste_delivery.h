#pragma once
// Paste delivery as the insert steps use it, on the real clipboard service and field reader:
// one job per insert keeps the prepared text, the user's saved clipboard, the placed text's
// sequence number and the before-reading.

#include <memory>
#include <string_view>

#include "insert/clipboard_service.h"
#include "insert/paste_delivery.h"
#include "platform/api/clock.h"
#include "platform/api/desktop.h"

namespace quorvel::insert {

class ClipboardPasteDelivery final : public PasteDelivery {
 public:
  ClipboardPasteDelivery(platform::Desktop& desktop, platform::Clock& clock, ClipboardService& clipboard)
      : desktop_(desktop), clock_(clock), clipboard_(clipboard) {}

  std::unique_ptr<PasteJob> begin() override;
  // The request's text as received (UTF-8), placed and kept for 120 s.
  bool copy_text(std::string_view text) override;

 private:
  platform::Desktop& desktop_;
  platform::Clock& clock_;
  ClipboardService& clipboard_;
};

}  // namespace quorvel::insert
