#pragma once
// What a field holds after a paste, by its behaviour. Pure: the desktop decides whether and
// when a paste lands (ignore, delay, recreate are its part).

#include <string>
#include <string_view>

#include "platform/fake/fake_model.h"

namespace quorvel::platform::fake {

struct FieldContent {
  std::u16string text;
  TextSelection selection;  // the caret after a paste
};

FieldContent apply_paste(const FieldContent& before, std::u16string_view pasted,
                         const PasteBehaviour& behaviour);

}  // namespace quorvel::platform::fake
