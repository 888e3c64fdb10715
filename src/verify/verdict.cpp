#include "verify/verdict.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace quorvel::verify {
namespace {

bool is_trailing_blank(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; }

struct Span {
  std::size_t lo;
  std::size_t hi;
};

// The selection counts only when both ends lie inside the before text.
std::optional<Span> known_selection(const FieldReading& before) {
  if (!before.selection) return std::nullopt;
  const std::size_t a = before.selection->start;
  const std::size_t b = before.selection->end;
  const std::size_t lo = std::min(a, b);
  const std::size_t hi = std::max(a, b);
  if (hi > before.text.size()) return std::nullopt;
  return Span{lo, hi};
}

}  // namespace

const char* verdict_name(Verdict verdict) {
  switch (verdict) {
    case Verdict::Inserted: return "inserted";
    case Verdict::Partial: return "partial";
    case Verdict::Unchanged: return "unchanged";
    case Verdict::Indeterminate: return "indeterminate";
    case Verdict::Foreign: return "foreign";
  }
  return "indeterminate";
}

std::u16string normalise_line_breaks(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out.push_back(u'\n');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::u16string_view trim_trailing_blanks(std::u16string_view text) {
  std::size_t n = text.size();
  while (n > 0 && is_trailing_blank(text[n - 1])) --n;
  return text.substr(0, n);
}

Verdict verify(const FieldReading& before, std::u16string_view after, std::u16string_view expected) {
  const std::u16string_view b = before.text;
  const std::u16string n_before = normalise_line_breaks(b);
  const std::u16string n_after = normalise_line_breaks(after);
  const std::u16string n_expected = normalise_line_breaks(expected);
  const std::optional<Span> sel = known_selection(before);

  if (n_after == n_before) {
    // The selection already held the expected text: a paste of the same text changes
    // nothing visible, so no conclusion either way.
    if (sel && normalise_line_breaks(b.substr(sel->lo, sel->hi - sel->lo)) == n_expected) {
      return Verdict::Indeterminate;
    }
    return Verdict::Unchanged;
  }
  if (!sel) return Verdict::Indeterminate;

  const std::u16string prefix = normalise_line_breaks(b.substr(0, sel->lo));
  const std::u16string suffix = normalise_line_breaks(b.substr(sel->hi));
  if (n_after.size() < prefix.size() + suffix.size() || !n_after.starts_with(prefix) ||
      !n_after.ends_with(suffix)) {
    return Verdict::Indeterminate;
  }

  const std::u16string_view middle =
      std::u16string_view(n_after).substr(prefix.size(), n_after.size() - prefix.size() - suffix.size());
  if (middle == n_expected) return Verdict::Inserted;
  if (middle.empty()) return Verdict::Indeterminate;
  if (trim_trailing_blanks(middle) == trim_trailing_blanks(n_expected)) return Verdict::Inserted;
  if (middle.size() < n_expected.size() && n_expected.starts_with(middle)) return Verdict::Partial;
  return Verdict::Foreign;
}

}  // namespace quorvel::verify
