/*
 * Builds a badge request from the command's text and tone, adds the anchor and passes the request
 * to the poster. The command is registered as async because the anchor lookup may block.
 */
#include "badge/show_badge.h"

#include <string>

#include "badge/badge_text.h"

namespace quorvel::badge {

BadgeRequest badge_request(std::string_view text, std::string_view tone) {
  BadgeRequest request;
  request.text = keep_first_characters(text, kBadgeMaxCharacters);
  request.tone = tone_from_text(tone);
  return request;
}

void show_badge(std::string_view text, std::string_view tone, const AnchorLookup& find_anchor,
                const BadgePoster& post) {
  BadgeRequest request = badge_request(text, tone);
  // With an empty lookup the anchor stays nullopt, and the badge is placed centred at the top.
  if (find_anchor) request.anchor = find_anchor(kAnchorWait);
  post(std::move(request));
}

void add_show_badge_command(bridge::Registry& registry, AnchorLookup find_anchor, BadgePoster post) {
  registry.add("show_badge", bridge::RunsOn::Async,
               {bridge::string_arg("text"), bridge::string_arg("tone")},
               [find_anchor = std::move(find_anchor), post = std::move(post)](const Json& args)
                   -> bridge::Answer {
                 // Both keys exist and are strings here, because the registry checks the arguments
                 // before it runs a handler.
                 show_badge(args.at("text").get<std::string>(), args.at("tone").get<std::string>(),
                            find_anchor, post);
                 return Json(nullptr);
               });
}

}  // namespace quorvel::badge
