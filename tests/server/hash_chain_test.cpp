// The text an event's hash is taken over must stay byte for byte what the
// logs already written were chained with.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "hash_chain.hpp"

namespace velto::server::testing {
namespace {

using nlohmann::json;

// Builds one event whose fixed fields always hold the same values, so each case below differs only
// in actor, data and type; prev_hash starts from GENESIS_HASH, as the first link of a chain does.
shared::LiveEvent eventWith(json actor, json data, std::string type) {
  shared::LiveEvent e;
  e.epoch = 3;
  e.seq = 1042;
  e.id = "3:1042";
  e.type = std::move(type);
  e.command_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  e.command_type = "score.submit";
  e.actor = std::move(actor);
  e.data = std::move(data);
  e.at = "2025-05-17T09:41:07.250Z";
  e.prev_hash = std::string(GENESIS_HASH);
  return e;
}

// The expected text lists the keys in alphabetical order with no spaces, the form nlohmann's
// default dump gives an object.
TEST(HashChain, TheTextIsTheEventsFieldsAsOneSortedObject) {
  const shared::LiveEvent plain =
      eventWith({{"kind", "device"}, {"device", "dev-1"}}, {{"points_cp", 850}}, "score.submitted");
  EXPECT_EQ(chainText(plain),
            R"({"actor":{"device":"dev-1","kind":"device"},"at":"2025-05-17T09:41:07.250Z",)"
            R"("command_id":"0f8fad5b-d9cb-469f-a165-70867728950e","command_type":"score.submit",)"
            R"("data":{"points_cp":850},"epoch":3,"id":"3:1042","prev_hash":")" +
                std::string(GENESIS_HASH) + R"(","seq":1042,"type":"score.submitted"})");

  // Whatever the fields hold, the text is the object nlohmann writes for them.
  const shared::LiveEvent cases[] = {
      plain,
      eventWith({{"kind", "http"}}, {{"name", "Tereza Nováková \"Terka\"\n\t\\ ✓"}}, "x.y"),
      eventWith(nullptr, json::object(), "typ s čárkou, \"uvozovkami\" a \u0001"),
      eventWith({{"kind", "device"}, {"debug", true}, {"station", {{"table", 1}}}},
                {{"list", {1, -2, 3.5, nullptr, "a"}}, {"nested", {{"b", {{"c", false}}}}}}, "a.b"),
  };
  // The keys are given in a different order here, yet dump() still writes them sorted. chainText
  // must therefore match it for escaped quotes and backslashes, control characters, non-ASCII
  // text, a null actor and nested arrays and objects.
  for (const auto& e : cases) {
    const json object = {
        {"id", e.id},
        {"epoch", e.epoch},
        {"seq", e.seq},
        {"type", e.type},
        {"command_id", e.command_id},
        {"command_type", e.command_type},
        {"actor", e.actor},
        {"data", e.data},
        {"at", e.at},
        {"prev_hash", e.prev_hash},
    };
    // The type is printed on failure to show which case broke.
    EXPECT_EQ(chainText(e), object.dump()) << e.type;
  }
}

}  // namespace
}  // namespace velto::server::testing
