/*
 * Checks how one line of text from the page becomes either a request or a refusal. read_request
 * returns a variant, and the tests look at which side it holds before reading its fields. A
 * refusal still has to carry the id wherever the text shows one, even when the rest cannot be
 * parsed, so that the error can be matched to its request. Surrogate escapes without a partner are
 * repaired on the way, both in the helper alone and through read_request.
 */
#include "bridge/request_line.h"

#include <gtest/gtest.h>

#include <variant>

namespace quorvel::bridge {
namespace {

struct RefusalCase {
  const char* name;
  // A std::string and not a C string, because some cases hold a NUL byte that would otherwise end
  // the text.
  std::string text;
  Json id;  // the id the refusal must carry (null when none can be read)
  std::string why;
};

TEST(RequestLine, RefusalsCarryTheIdWheneverTheTextShowsOne) {
  // Where several faults meet, the order of the checks shows: args that are an array are reported
  // as such with id 3, but without an id the missing id is reported first. The id is also found
  // behind nested members, where the brace inside the string "}" must not count as a closing one.
  const std::vector<RefusalCase> cases = {
      {"args not an object", R"({"id":3,"cmd":"app_info","args":[]})", 3, kRequestArgsNotObject},
      {"cmd not a string", R"({"id":"c","cmd":5,"args":{}})", "c", kRequestCmdNotString},
      {"cmd missing", R"({"id":1,"args":{}})", 1, kRequestCmdNotString},
      {"cut short", R"({"id":4,"cmd":"app_info","args":{})", 4, kRequestNotJson},
      {"NUL then junk after a whole request", std::string(R"({"id":5,"cmd":"app_info","args":{}})") +
                                                  std::string(1, '\0') + "garbage",
       5, kRequestHasNul},
      {"NUL inside a string", std::string(R"({"id":6,"cmd":"open_external","args":{"url":"a)") +
                                  std::string(1, '\0') + R"(b"}})",
       6, kRequestHasNul},
      {"nested too deeply", R"({"id":7,"cmd":"prefs_save","args":{"prefs":{"v":)" +
                                std::string(600, '[') + std::string(600, ']') + "}}}",
       7, kRequestTooDeep},
      {"id after other members", R"({"cmd":"x","args":{"a":[1,{"b":"}"}]},"id":[8,"y"],"extra":})",
       Json::array({8, "y"}), kRequestNotJson},
      {"a repeated id: the last one", R"({"id":1,"id":2,"cmd":)", 2, kRequestNotJson},
      {"no id", R"({"cmd":"app_info","args":[]})", nullptr, kRequestWithoutId},
      {"not an object", "[1,2,3]", nullptr, kRequestNotObject},
      {"not JSON", "not json at all", nullptr, kRequestNotJson},
      {"id unreadable", R"({"id":tru,"cmd":"app_info"})", nullptr, kRequestNotJson},
      {"too large", R"({"id":9,"cmd":"prefs_save","args":{"prefs":{"v":")" +
                        std::string(kMaxRequestBytes, 'x') + "\"}}}",
       9, kRequestTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = read_request(c.text);
    // Points into the local result, and is null when the text was accepted as a request.
    const auto* refusal = std::get_if<RequestRefusal>(&read);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->id, c.id);
    EXPECT_EQ(refusal->why, c.why);
  }
}

TEST(RequestLine, LoneSurrogateEscapesBecomeReplacementCharacters) {
  struct Case {
    const char* text;
    const char* repaired;  // nullptr: unchanged
  };
  const std::vector<Case> cases = {
      {R"("ab\ud83d")", R"("ab\ufffd")"},
      {R"("\uDC00x")", R"("\ufffdx")"},
      {R"("\ud83d\ud83d\ude00")", R"("\ufffd\ud83d\ude00")"},
      {R"("\ud83d\u0041")", R"("\ufffd\u0041")"},
      {R"(["\ud83d", "\ud83d"])", R"(["\ufffd", "\ufffd"])"},
      {R"("\ud83d\ude00")", nullptr},    // a whole pair
      {R"("\\ud83d")", nullptr},         // an escaped backslash, then text
      {R"(\ud83d)", nullptr},            // outside a string: the parser's business
      {R"("x\"\ud800")", R"("x\"\ufffd")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto repaired = replace_lone_surrogate_escapes(c.text);
    if (c.repaired == nullptr) {
      // No value means nothing needed repair, so the caller can go on with the text it has.
      EXPECT_EQ(repaired, std::nullopt);
    } else {
      EXPECT_EQ(repaired, std::optional<std::string>(c.repaired));
    }
  }

  const auto read = read_request(R"({"id":1,"cmd":"prefs_save","args":{"prefs":{"t":"ab\ud83d"}}})");
  const auto* request = std::get_if<Request>(&read);
  ASSERT_NE(request, nullptr);
  // The replacement character U+FFFD is the three bytes EF BF BD in UTF-8.
  EXPECT_EQ(request->args["prefs"]["t"], "ab\xEF\xBF\xBD");
}

TEST(RequestLine, WellFormedRequestsKeepTheirMembersInOrder) {
  const auto read = read_request(R"( {"args":{"z":1,"a":{"y":2,"b":3},"z":4},"cmd":"echo","id":[1]} )");
  const auto* request = std::get_if<Request>(&read);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->id, Json::array({1}));
  EXPECT_EQ(request->cmd, "echo");
  // The repeated z keeps its first place in the order but takes the later value 4.
  EXPECT_EQ(request->args.dump(), R"({"z":4,"a":{"y":2,"b":3}})") << "a repeated name: the last one counts";

  // Leaving args out is allowed and gives an empty object, unlike args of a wrong type.
  const auto bare = read_request(R"({"id":2,"cmd":"app_info"})");
  ASSERT_TRUE(std::holds_alternative<Request>(bare));
  EXPECT_EQ(std::get<Request>(bare).args, Json::object());
}

}  // namespace
}  // namespace quorvel::bridge
