#pragma once
// What putting the prepared text on the clipboard came to, as the paste steps report it and
// the insert steps decide on it.

namespace quorvel::insert {

enum class PlaceResult {
  CouldNotOpen,   // nothing changed
  CouldNotPlace,  // the user's content has already been written back
  Placed,
};

}  // namespace quorvel::insert
