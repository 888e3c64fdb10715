#include "about/about_commands.h"

#include "about/app_info.h"
#include "about/external_link.h"
#include "about/signature_status.h"
#include "common/build_config.h"
#include "net/client_options.h"

namespace quorvel::about {
namespace {

constexpr std::string_view kNoSystemMessage = "This desktop offers no system services";

}  // namespace

void register_about_commands(bridge::Registry& registry, platform::System* system) {
  registry.add("app_info", bridge::RunsOn::UiThread, {},
               [](const Json&) -> bridge::Answer { return app_info(); });

  // Certificate checks can take a while: run on the async runtime, never the UI thread.
  registry.add("signature", bridge::RunsOn::Async, {}, [system](const Json&) -> bridge::Answer {
    if (!system) return fail(std::string(kNoSystemMessage));
    return own_signature_status(*system, build::kUpdatePublicKey);
  });

  registry.add("open_external", bridge::RunsOn::UiThread, {bridge::string_arg("url")},
               [system](const Json& args) -> bridge::Answer {
                 // The link is judged before anything about the desktop is asked.
                 const auto link = normalise_https_link(args["url"].get<std::string>(),
                                                        net::speaks_plain_http_to_loopback(build::kBuildEnv));
                 if (!link) return fail(link.error());
                 if (!system) return fail(std::string(kNoSystemMessage));
                 const Status opened = system->open_url(*link);
                 if (!opened) return fail(opened.error());
                 return Json(nullptr);
               });

  // Both arguments are decoded first, so malformed calls are refused like any other.
  registry.add("test_result", bridge::RunsOn::UiThread,
               {bridge::string_arg("id"), bridge::any_arg("result")},
               [](const Json&) -> bridge::Answer { return fail(std::string(kTestSeamOffMessage)); });
}

}  // namespace quorvel::about
