// A second launch's arguments in WM_COPYDATA: what travels, and what the running program
// refuses to read from another process's bytes.

#include "platform/windows/host/launch_arguments.h"

#include <gtest/gtest.h>

namespace quorvel::platform::windows {
namespace {

using std::string_literals::operator""s;

// Checks the byte form in which one launch's arguments travel to another process. Lists are
// encoded and decoded again to show that nothing changes on the way, then each side is given input
// it must refuse, with an empty optional as the refusal. The limits are tested on both sides,
// since the decoder cannot count on its bytes having come from the encoder.
TEST(LaunchArguments, RoundTripKeepsEveryArgumentAsItWas) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"quorvel://auth/callback?code=abc&state=x%20y"},
      {"--autostart", "", "with space", "caf\xc3\xa9 \xf0\x9f\x90\xb6"},
  };
  for (const auto& arguments : cases) {
    const auto bytes = encode_launch_arguments(arguments);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(decode_launch_arguments(kLaunchArgumentsTag, *bytes), arguments);
  }
}

TEST(LaunchArguments, EncodingRefusesWhatCannotTravel) {
  EXPECT_FALSE(encode_launch_arguments({"a\0b"s}));
  EXPECT_FALSE(encode_launch_arguments(std::vector<std::string>(kMaxLaunchArguments + 1, "x")));
  // A single argument that fills the whole byte limit is refused, because its terminator takes one
  // byte more.
  EXPECT_FALSE(encode_launch_arguments({std::string(kMaxLaunchArgumentsBytes, 'x')}));
  EXPECT_TRUE(encode_launch_arguments(std::vector<std::string>(kMaxLaunchArguments, "x")));
}

TEST(LaunchArguments, DecodingRefusesMalformedBytes) {
  struct Case {
    const char* what;
    std::uintptr_t tag;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"another tag", kLaunchArgumentsTag + 1, "a\0"s},
      {"no final terminator", kLaunchArgumentsTag, "a\0b"s},
      {"too many arguments", kLaunchArgumentsTag, [] {
         // The loop runs to kMaxLaunchArguments inclusive, which makes one argument too many, each
         // properly terminated.
         std::string many;
         for (std::size_t i = 0; i <= kMaxLaunchArguments; ++i) many += "x\0"s;
         return many;
       }()},
      {"too many bytes", kLaunchArgumentsTag, std::string(kMaxLaunchArgumentsBytes, 'x') + "\0"s},
  };
  for (const Case& c : cases) EXPECT_FALSE(decode_launch_arguments(c.tag, c.bytes)) << c.what;
  // No bytes at all mean an empty list, not a refusal.
  EXPECT_EQ(decode_launch_arguments(kLaunchArgumentsTag, ""), std::vector<std::string>{});
}

}  // namespace
}  // namespace quorvel::platform::windows
