#pragma once
// One insert, from the target check to the verdict: every gate in its fixed order, each
// ending in its status.

#include <optional>

#include "insert/insert_request.h"
#include "insert/inspection.h"
#include "insert/paste_delivery.h"
#include "insert/shared_insert_state.h"
#include "platform/api/clock.h"

namespace quorvel::insert {

// Waits after a paste into a target that cannot be read back.
inline constexpr std::uint32_t kUnreadableSettleMs = 500;
inline constexpr std::uint32_t kOpaqueSettleMs = 600;

struct InsertContext {
  platform::Desktop& desktop;
  platform::AutomationClient& automation;
  platform::Clock& clock;
  const SharedInsertState& state;
  PasteDelivery& delivery;
};

// Runs the insert on the worker. `current` holds the job's latest inspection.
InsertOutcome run_insert(InsertContext context, const InsertOrder& order,
                         std::optional<Inspection>& current);

}  // namespace quorvel::insert
