#pragma once
// The automation interface over AT-SPI: the focused accessible of the desktop, its role as
// a control type, its states, its text and editable-text interfaces. Every call runs on the
// hub's thread; an element whose program has gone fails its calls, as a live element does.

#include <memory>

#include "platform/api/automation.h"
#include "platform/linux/atspi_hub.h"

namespace quorvel::platform::linux_desktop {

class AtspiAutomation final : public Automation {
 public:
  explicit AtspiAutomation(std::shared_ptr<AtspiHub> hub) : hub_(std::move(hub)) {}
  Result<std::unique_ptr<AutomationClient>> create_client() override;

 private:
  std::shared_ptr<AtspiHub> hub_;
};

// The control type an AT-SPI role stands for; 0 for roles that are no field, surface or
// container the insertion engine cares about.
std::int32_t control_type_of_role(AtspiRole role);

// A runtime id that stays the same for one accessible while it lives: its bus name and
// object path, each folded to 32 bits.
std::vector<std::int32_t> runtime_id_of(std::string_view bus_name, std::string_view path);

// Converts a character offset in UTF-8 `text` (AT-SPI counts characters) to UTF-16 units;
// offsets past the end count as the end.
std::size_t utf16_offset(std::string_view text, long characters);

}  // namespace quorvel::platform::linux_desktop
