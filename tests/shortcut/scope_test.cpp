/*
 * Checks the pure decision whether the shortcut should be registered, given the user's program
 * list and the program in front. A single table pairs the two inputs with the expected answer; no
 * window or hot key is involved.
 */
#include "shortcut/scope.h"

#include <gtest/gtest.h>

namespace quorvel::shortcut {
namespace {

using Kind = ForegroundProgram::Kind;

// Another program in front; nullopt stands for one whose name could not be read.
ForegroundProgram other(std::optional<std::string> name) { return {Kind::Other, std::move(name)}; }

TEST(ShortcutScope, DecidesFromTheProgramListAndWhatIsInFront) {
  const std::vector<std::string> cornerstone = {"Cornerstone.exe"};
  struct Case {
    const char* what;
    std::vector<std::string> list;
    ForegroundProgram foreground;
    ScopeDecision expected;
  };
  // An empty list means no restriction, so it registers even with nothing in front. Otherwise the
  // whole file name must equal an entry, and an unreadable name counts as no match. Our own panel
  // gives Keep, so opening it does not change the registration that the program before it led to.
  const Case cases[] = {
      {"empty list, any program", {}, other("notepad.exe"), ScopeDecision::Register},
      {"empty list, nothing in front", {}, {Kind::None, {}}, ScopeDecision::Register},
      {"empty list, unreadable program", {}, other(std::nullopt), ScopeDecision::Register},
      {"listed program, other letter case", cornerstone, other("CORNERSTONE.EXE"), ScopeDecision::Register},
      {"listed program, same spelling", cornerstone, other("Cornerstone.exe"), ScopeDecision::Register},
      {"second entry matches", {"a.exe", "Cornerstone.exe"}, other("cornerstone.exe"), ScopeDecision::Register},
      {"unlisted program", cornerstone, other("notepad.exe"), ScopeDecision::Unregister},
      {"name only contains an entry", cornerstone, other("MyCornerstone.exe"), ScopeDecision::Unregister},
      {"entry only starts the name", cornerstone, other("Cornerstone.exe.bak"), ScopeDecision::Unregister},
      {"unreadable program name", cornerstone, other(std::nullopt), ScopeDecision::Unregister},
      {"nothing in front", cornerstone, {Kind::None, {}}, ScopeDecision::Unregister},
      {"the panel in front", cornerstone, {Kind::Own, {}}, ScopeDecision::Keep},
      // Only ASCII letters fold: an accented capital is another name.
      {"non-ASCII letters compared as they are", {"café.exe"}, other("CAFÉ.EXE"), ScopeDecision::Unregister},
      {"non-ASCII letters with ASCII folding", {"café.exe"}, other("CAFé.EXE"), ScopeDecision::Register},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decide_scope(c.list, c.foreground), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace quorvel::shortcut
