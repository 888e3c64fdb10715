#pragma once
// One insert, from the target check to the verdict: every gate in its fixed order, each
// ending in its status.

#include <optional>

#include "insert/insert_request.h"
#include "insert/target_probe.h"
#include "insert/paste_delivery.h"
#include "insert/paste_steps.h"
#include "insert/shared_insert_state.h"
#include "platform/api/clock.h"

namespace quorvel::insert {

struct InsertContext {
  platform::Desktop& desktop;
  platform::AutomationClient& automation;
  platform::Clock& clock;
  const SharedInsertState& state;
  PasteDelivery* delivery;  // null without a clipboard: nothing can be placed or copied
};

// Runs the insert on the worker. `current` holds the job's latest inspection.
InsertOutcome run_insert(InsertContext context, const InsertOrder& order,
                         std::optional<Inspection>& current);

}  // namespace quorvel::insert
