/*
 * Works out a field's text and caret after a paste from its content before, the pasted text and
 * the field's behaviour. It changes none of its inputs and keeps no state. The ignore, delay_ms
 * and recreate settings are not looked at here, so the caller has to act on them.
 */
#include "platform/fake/fake_paste.h"

#include <algorithm>

namespace quorvel::platform::fake {
namespace {

std::u16string with_line_breaks(std::u16string_view text, PasteBehaviour::LineBreaks mode) {
  if (mode == PasteBehaviour::LineBreaks::Keep) return std::u16string(text);
  const std::u16string_view line_break = mode == PasteBehaviour::LineBreaks::Lf ? u"\n" : u"\r\n";
  std::u16string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit == u'\r') {
      // CR LF is one break; without skipping the LF it would come out as two.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += line_break;
    } else if (unit == u'\n') {
      out += line_break;
    } else {
      out += unit;
    }
  }
  return out;
}

}  // namespace

FieldContent apply_paste(const FieldContent& before, std::u16string_view pasted,
                         const PasteBehaviour& behaviour) {
  const std::size_t length = before.text.size();
  // A selection may run backwards or past the end: 8..2 in a text of 5 units becomes 2..5.
  const std::size_t lo = std::min({before.selection.start, before.selection.end, length});
  const std::size_t hi = std::min(std::max(before.selection.start, before.selection.end), length);

  std::u16string inserted = behaviour.replace_with ? *behaviour.replace_with : std::u16string(pasted);
  inserted = with_line_breaks(inserted, behaviour.line_breaks);
  inserted += behaviour.append;
  if (behaviour.max_length) {
    // The limit counts the text that stays, and only the insertion is cut. With 10 units, 4
    // selected and a limit of 8, 6 stay and 2 fit. If the rest already exceeds the limit, nothing
    // goes in, but the selection is still removed.
    const std::size_t kept = length - (hi - lo);
    const std::size_t room = *behaviour.max_length > kept ? *behaviour.max_length - kept : 0;
    if (inserted.size() > room) inserted.resize(room);
  }

  FieldContent after;
  after.text = before.text.substr(0, lo) + inserted + before.text.substr(hi);
  std::size_t caret = lo + inserted.size();

  // An empty search text would match at once, so it counts as no reformatting.
  if (behaviour.reformat && !behaviour.reformat->first.empty()) {
    const auto& [from, to] = *behaviour.reformat;
    // Only outside the pasted text: the program reformats what was there before.
    std::size_t at = after.text.substr(0, lo).find(from);
    if (at == std::u16string::npos) {
      // Searching from the caret, apart from the part before, also rules out matches that straddle
      // the pasted text.
      const std::size_t in_rest = after.text.find(from, caret);
      if (in_rest != std::u16string::npos) at = in_rest;
    }
    if (at != std::u16string::npos) {
      after.text.replace(at, from.size(), to);
      // A change before the insertion shifts the caret with it: replacing 4 units by 6 moves it
      // from 10 to 12.
      if (at < lo) caret = caret + to.size() - from.size();
    }
  }
  after.selection = TextSelection{caret, caret};
  return after;
}

}  // namespace quorvel::platform::fake
