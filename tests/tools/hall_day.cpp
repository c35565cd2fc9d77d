// Plays the demo competition through a real server stand-in, as the hall's
// devices would: every call, score, deduction, confirmation, check-in mark
// and approval. The data directory keeps the competition afterwards, for the
// app to be shown against it (velto-devserver --data DIR --seed SEED).
//
// usage: hall_day SERVER SEED DIR [STEPS]
//   STEPS: stop after that many actions (mid-day); without it, both days to
//   the last approval.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "fakes/dev_server.hpp"
#include "fakes/scripted_day.hpp"

using namespace velto;

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: hall_day SERVER SEED DIR [STEPS]\n");
    return 2;
  }
  const long long limit = argc == 5 ? std::atoll(argv[4]) : -1;
  try {
    fakes::DevServerOptions options;
    options.binary = argv[1];
    options.seed = argv[2];
    options.dataDir = argv[3];
    fakes::DevServer server(options);
    fakes::ScriptedDay day(server.liveBase(),
                           [&](const nlohmann::json& role) { return server.pairDevice(role); });
    const fakes::DayPlan plans[] = {fakes::demoSaturday(), fakes::demoSunday()};
    for (int d = 0; d < 2; ++d) {
      if (d == 1) {
        if (!day.flow().next_day) break;
        day.startNextDay();
      }
      while ((limit < 0 || day.steps() < limit) && day.step(plans[d])) {
      }
      if (limit >= 0 && day.steps() >= limit) break;
    }
    const auto results = day.results();
    int approved = 0;
    for (const auto& c : results.categories) approved += c.status == "approved";
    std::printf("%d steps; %zu categories with results, %d approved\n", day.steps(),
                results.categories.size(), approved);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hall_day: %s\n", e.what());
    return 1;
  }
  return 0;
}
