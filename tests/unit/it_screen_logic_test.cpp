/*
 * Checks the IT screen's helpers, each a pure function of plain inputs that returns labels,
 * badges, tones and spoken texts. Tab and phone-bar lists are built from a three-count TabCounts
 * plus a broken-chain flag. Device rows decide which actions to offer from the device record, the
 * reading device's id, the current time and a permission flag. Log rows and filters are built from
 * ItEvent records made by the local event() helper. The overview tiles combine each read's view
 * pointer and exception_ptr into a value and an alarm tone. Tests share no state; every case
 * builds its own inputs.
 */
#include <gtest/gtest.h>

#include "screens/it/it_screen_logic.hpp"

using namespace velto;
using namespace velto::screens::it;

namespace {

// The tablet always has six tabs in a fixed order. The counts and the chain flag only change the
// badge, badge tone and spoken text of tabs 2 to 4.
TEST(ItTabs, CountsAndTheChainGoIntoWhatATabSaysAndShows) {
  // With {3, 2, 1}, the first count lands on tab 3 (Prezence) and the second on tab 4 (Výsledky).
  // The trailing true marks the log chain as broken.
  const auto tabs = tabletTabs({3, 2, 1}, true);
  ASSERT_EQ(tabs.size(), 6u);
  std::vector<std::string> labels;
  for (const auto& tab : tabs) labels.push_back(tab.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Přehled", "Zařízení a provoz", "Log událostí",
                                              "Prezence", "Výsledky", "Nastavení"}));
  // A broken chain sets a flag on the log tab and appends its phrase to the spoken text. It
  // carries no badge number.
  EXPECT_TRUE(tabs[2].chainBroken);
  EXPECT_EQ(tabs[2].spoken, "Log událostí, řetěz přerušen");
  EXPECT_EQ(tabs[3].badge, 3);
  EXPECT_EQ(tabs[3].badgeTone, shared::Tone::Err);
  EXPECT_EQ(tabs[3].spoken, "Prezence, k řešení 3");
  EXPECT_EQ(tabs[4].badge, 2);
  EXPECT_EQ(tabs[4].badgeTone, shared::Tone::Warn);
  EXPECT_EQ(tabs[4].spoken, "Výsledky, ke schválení 2");

  // With empty counts and an intact chain, no badge is set and each spoken text is just the tab
  // label.
  const auto quiet = tabletTabs({}, false);
  EXPECT_FALSE(quiet[2].chainBroken);
  EXPECT_EQ(quiet[2].spoken, "Log událostí");
  // The badge is optional, so this checks that it holds no value at all, not that it equals zero.
  EXPECT_FALSE(quiet[3].badge);
  EXPECT_EQ(quiet[3].spoken, "Prezence");
}

// The phone bar has four cells. The fourth ("Další") totals the first two counts: {3, 2, 0} gives
// 5. Its tone is Err while the first count is non-zero and Warn otherwise; with nothing pending it
// has no badge but the tone stays Warn.
TEST(ItTabs, ThePhoneBarSumsWhatWaitsUnderMore) {
  struct Case {
    TabCounts counts;
    std::optional<std::int64_t> more;
    shared::Tone tone;
    std::string spoken;
  };
  const std::vector<Case> cases{
      {{3, 2, 0}, 5, shared::Tone::Err, "Další, k vyřízení 5"},
      {{0, 2, 0}, 2, shared::Tone::Warn, "Další, k vyřízení 2"},
      {{0, 0, 0}, std::nullopt, shared::Tone::Warn, "Další"},
  };
  for (const auto& c : cases) {
    const auto bar = phoneBar(c.counts, false);
    ASSERT_EQ(bar.size(), 4u);
    EXPECT_EQ(bar[3].badge, c.more);
    EXPECT_EQ(bar[3].badgeTone, c.tone);
    EXPECT_EQ(bar[3].spoken, c.spoken);
  }
  // The third count (offline devices) goes on the device cell with a Warn tone. A broken chain
  // swaps the log cell's icon and adds a phrase to its spoken text.
  const auto broken = phoneBar({0, 0, 2}, true);
  EXPECT_EQ(broken[1].spoken, "Zařízení, nepřipojeno 2");
  EXPECT_EQ(broken[1].badgeTone, shared::Tone::Warn);
  EXPECT_EQ(broken[2].icon, "circle-x");
  EXPECT_EQ(broken[2].spoken, "Log, řetěz přerušen");
  // Sections without a phone cell of their own (Checkin, Settings) map to the "more" cell, so that
  // cell is the one shown as current.
  EXPECT_EQ(phoneCell(ItSection::Checkin), "more");
  EXPECT_EQ(phoneCell(ItSection::Settings), "more");
  EXPECT_EQ(phoneCell(ItSection::Log), "log");
  // moreButtons joins the name and the pending count with " · ". A zero count leaves the bare
  // name.
  const auto more = moreButtons({3, 2, 0});
  EXPECT_EQ(more[0].label, "Prezence · k řešení 3");
  EXPECT_EQ(more[1].label, "Výsledky · ke schválení 2");
  EXPECT_EQ(moreButtons({})[0].label, "Prezence");
}

// "me" and "other" are both left at the default online state. Only "other" is counted, because
// "me" matches the id passed as the reading device.
TEST(ItTabs, TheDeviceReadingIsNeverCountedOffline) {
  shared::ItView it;
  it.devices.push_back({.id = "me", .function = "it"});
  it.devices.push_back({.id = "other", .function = "checkin"});
  EXPECT_EQ(tabCounts({}, &it, std::string("me")).offline, 1);
  // A null view yields all-zero counts rather than failing.
  EXPECT_EQ(tabCounts({}, nullptr, std::string("me")), TabCounts{});
}

// stateStrip takes the live state in this order: status word, lease holder, epoch, last event, and
// two further counts. It returns five strip items.
TEST(ItStrip, SaysTheLiveState) {
  const auto items = stateStrip({"running", "", 3, "3:41", 2, 0});
  ASSERT_EQ(items.size(), 5u);
  // The first item turns "running" into its word and sets the fifth field. The last-event item
  // sets the fourth field instead.
  EXPECT_EQ(items[0], (StripItem{"Stav", "Probíhá", "", false, true}));
  EXPECT_EQ(items[1].value, "Nikdo");
  EXPECT_EQ(items[2].value, "3");
  EXPECT_EQ(items[3], (StripItem{"Poslední událost", "3:41", "", true, false}));
  // leaseHolder only rewrites "cloud" and passes any other holder name through unchanged.
  EXPECT_EQ(leaseHolder("cloud"), "Cloud");
  EXPECT_EQ(leaseHolder("Notebook IT"), "Notebook IT");
  // An unknown status word is shown exactly as it was received.
  EXPECT_EQ(stateStrip({"odd", "cloud", 1, "1:1", 1, 0})[0].value, "odd");
}

// A judge tablet seen 2 s before "now": 60'000 − 58'000 = 2'000 ms, shown as "před 2 s". Its
// station becomes the role text.
TEST(ItDevices, ARowOffersOnlyWhatMayBeDone) {
  const shared::ItDevice judge{.id = "d2",
                               .station = shared::Station{1, "plus", 2},
                               .label = "Tablet 7",
                               .app_version = "1.4.0",
                               .online = true,
                               .last_seen_ms = 58'000};
  // The reading device is "d1", not this row. With the permission flag true, both unassign and
  // revoke are offered.
  auto row = deviceRow(judge, std::string("d1"), 60'000, true);
  EXPECT_EQ(row.role, "Stůl 1 · Plusový porotce 2");
  EXPECT_EQ(row.label, "Tablet 7");
  EXPECT_EQ(row.state.word, "Připojeno");
  EXPECT_EQ(row.last, "před 2 s");
  EXPECT_EQ(row.version, "verze 1.4.0");
  EXPECT_TRUE(row.unassign);
  EXPECT_TRUE(row.revoke);

  // Without the permission flag, revoke disappears. The reading device's own row is marked self
  // and can never revoke itself.
  EXPECT_FALSE(deviceRow(judge, std::string("d1"), 60'000, false).revoke);
  const auto self = deviceRow(judge, std::string("d2"), 60'000, true);
  EXPECT_TRUE(self.self);
  EXPECT_FALSE(self.revoke);
  // A device with no station, label, version or last-seen time gets the waiting role text, "verze
  // neznámá" and "zatím ne". It has nothing to unassign but can still be revoked.
  const shared::ItDevice waiting{.id = "d3", .label = ""};
  const auto waits = deviceRow(waiting, std::nullopt, 0, true);
  EXPECT_EQ(waits.role, "Čeká na přidělení");
  EXPECT_EQ(waits.version, "verze neznámá");
  EXPECT_EQ(waits.last, "zatím ne");
  EXPECT_FALSE(waits.unassign);
  EXPECT_TRUE(waits.revoke);
  // Any revoked_at_ms value marks the row revoked and withdraws both actions.
  shared::ItDevice gone = judge;
  gone.revoked_at_ms = 5;
  const auto revoked = deviceRow(gone, std::nullopt, 60'000, true);
  EXPECT_TRUE(revoked.revoked);
  EXPECT_FALSE(revoked.revoke);
  EXPECT_FALSE(revoked.unassign);

  // unassignText names the device by role and label. revokeText, for an unassigned, unlabelled
  // device, falls back to the waiting role text as its subject.
  EXPECT_EQ(unassignText(judge),
            "Stůl 1 · Plusový porotce 2 · Tablet 7 přijde o roli a počká na novou.");
  EXPECT_EQ(revokeText(waiting),
            "Čeká na přidělení se hned odpojí. Jeho roli pak přidělte jinému zařízení.");
}

// replacedText takes the chosen device ("d:<id>") and target ("s:<table>:<kind>:<seat>" or
// "f:<function>"). It returns a sentence only when a different device already holds that station.
TEST(ItDevices, APlaceTakenFromItsHolderIsSaid) {
  const std::vector<shared::Station> stations{{1, "plus", 1}, {1, "plus", 2}};
  std::vector<shared::ItDevice> devices{
      {.id = "a", .station = shared::Station{1, "plus", 2}, .label = "Tablet 7"},
      {.id = "b", .label = ""}};
  EXPECT_EQ(replacedText("d:b", "s:1:plus:2", stations, devices),
            "Tablet 7 o místo přijde a počká na novou roli.");
  // There is no sentence when the chosen device already holds the place, when no device holds it,
  // or when the target is a function rather than a station.
  EXPECT_EQ(replacedText("d:a", "s:1:plus:2", stations, devices), std::nullopt);
  EXPECT_EQ(replacedText("d:b", "s:1:plus:1", stations, devices), std::nullopt);
  EXPECT_EQ(replacedText("d:b", "f:it", stations, devices), std::nullopt);
  // A holder without a label is named by a fallback phrase instead.
  devices[0].label = "";
  EXPECT_EQ(replacedText("d:b", "s:1:plus:2", stations, devices),
            "Zařízení bez jména o místo přijde a počká na novou roli.");
  // rolePlaces encodes each station as "s:<table>:<kind>:<seat>" in list order. roleFunctions
  // lists functions as "f:<key>" with head_judge at index 1.
  EXPECT_EQ(rolePlaces(stations)[1], (Choice{"s:1:plus:2", "Stůl 1 · Plusový porotce 2"}));
  EXPECT_EQ(roleFunctions()[1], (Choice{"f:head_judge", "Předseda poroty"}));
  EXPECT_EQ(unusedCodes(2), "Nevyužité kódy (2)");
  // validLeft formats seconds as m:ss: 545 s = 9 min 5 s, giving "9:05".
  EXPECT_EQ(validLeft(545), "Platí ještě 9:05 · jen jednou");
}

// Every event gets actor kind "http", which the log rows show as the organiser. ok becomes
// chain_ok.
shared::ItEvent event(std::string id, std::string type, nlohmann::json data, bool ok = true) {
  shared::ItEvent e;
  e.id = std::move(id);
  e.type = std::move(type);
  e.data = std::move(data);
  e.actor = {{"kind", "http"}};
  e.chain_ok = ok;
  return e;
}

// For a refused command, the row title is command_type rather than the event type, and the data
// column shows the refusal message.
TEST(ItLog, RowsSayTheEventAndARefusalItsSentence) {
  auto refused = event("1:7", "command.refused", {{"code", "not_allowed"}, {"message", "Ne."}});
  refused.command_type = "device.assign";
  const auto row = logRow(refused);
  EXPECT_TRUE(row.refused);
  EXPECT_EQ(row.typeTitle, "device.assign");
  EXPECT_EQ(row.data, "Ne.");
  EXPECT_EQ(row.who, "Organizátor");
  // An empty message falls back to the refusal code.
  refused.data = {{"code", "not_allowed"}, {"message", ""}};
  EXPECT_EQ(logRow(refused).data, "not_allowed");

  // Other events show their data as compact JSON, both as the text and as its title. chain_ok =
  // false is carried through as chainOk.
  const auto plain = logRow(event("1:8", "day.started", {{"day", "d1"}}, false));
  EXPECT_FALSE(plain.refused);
  EXPECT_EQ(plain.typeTitle, "day.started");
  EXPECT_EQ(plain.data, R"({"day":"d1"})");
  EXPECT_EQ(plain.dataTitle, R"({"day":"d1"})");
  EXPECT_FALSE(plain.chainOk);
}

// The options start with "" for all types, followed by each distinct loaded type sorted, whatever
// the load order. b.type, loaded twice, appears once.
TEST(ItLog, TheTypeFilterListsLoadedTypesAndItsOwn) {
  const std::vector<shared::ItEvent> events{event("1:3", "b.type", {}), event("1:2", "a.type", {}),
                                            event("1:1", "b.type", {})};
  auto options = logTypeOptions(events, {});
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[0], (Choice{"", "Všechny"}));
  EXPECT_EQ(options[1].value, "a.type");
  EXPECT_EQ(options[2].value, "b.type");
  // Filtered by a type nothing loaded has: it stays choosable.
  options = logTypeOptions({}, {"c.type", ""});
  // The second argument is the active filter. Its type is appended when no loaded event has it, so
  // the current choice stays in the list.
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[1].value, "c.type");

  // The noun form follows the count: 1 takes "události", 3 takes "událostí".
  EXPECT_EQ(brokenChainTitle(1),
            "Hashový řetěz logu je přerušen u 1 události: log byl po zápisu změněn.");
  EXPECT_EQ(brokenChainTitle(3),
            "Hashový řetěz logu je přerušen u 3 událostí: log byl po zápisu změněn.");
  EXPECT_EQ(loadedText(50), "Načteno 50 událostí");
  // With an empty filter the log says nothing has happened yet. Once any filter field is set, it
  // says the filter matches nothing.
  EXPECT_EQ(emptyLogText({}), "Zatím se nic nestalo.");
  EXPECT_EQ(emptyLogText({"", "d1"}), "Filtru nic neodpovídá.");
  // Index 0 is the leading all-devices option. Each device after it reads as function word ·
  // label.
  EXPECT_EQ(logDeviceOptions({{.id = "d1", .function = "it", .label = "Notebook"}})[1],
            (Choice{"d1", "IT · Notebook"}));
}

// The newest-event title is type · actor. The label gains " · č. <number>" when data.entry names
// an entry that the flow view knows.
TEST(ItOverviewWords, TheLogZoneNamesTheNewestEvent) {
  shared::FlowView flow;
  flow.entries["e1"] = {};
  flow.entries["e1"].number = 12;
  const auto newest = newestEvent(event("2:9", "start.called", {{"entry", "e1"}}), &flow, "2:9");
  EXPECT_EQ(newest.title, "start.called · Organizátor");
  EXPECT_NE(newest.label.find(" · č. 12"), std::string::npos);
  // Entry e9 is not in the flow view, so no number appears.
  EXPECT_EQ(
      newestEvent(event("2:9", "start.called", {{"entry", "e9"}}), &flow, "2:9").label.find("č."),
      std::string::npos);
  // nothingLoadedLine gives the state word and the last event. bandLine gives the state word and
  // the epoch, the third field.
  EXPECT_EQ(nothingLoadedLine({"running", "", 2, "2:0", 2, 0}), "Probíhá · poslední 2:0");
  EXPECT_EQ(bandLine({"draft", "", 4, "", 2, 0}), "Připravuje se · epocha 4");
  EXPECT_EQ(ofPeople(12), "z 12 lidí");
  EXPECT_EQ(ofApproved(4), "z 4 schváleno");
  EXPECT_EQ(ofConnected(9), "z 9 připojeno");
}

// The four phone tiles each take a read (view plus error) and turn it into a value and an alarm
// tone. The log tile takes its value from the chain counts instead.
TEST(ItOverviewWords, ThePhonesTilesCountAndTintByTheirZones) {
  using shared::Tone;
  // A non-null exception_ptr marks a read whose latest attempt failed.
  const auto failed = std::make_exception_ptr(std::runtime_error("503"));
  shared::ItView it;
  // "me" is the reading device. It is counted as connected even though it is marked offline, so
  // the devices tile reads "2 z 3" (me, d2). The offline d3 raises Warn.
  it.devices = {{.id = "me", .function = "it", .online = false},
                {.id = "d2", .function = "checkin", .online = true},
                {.id = "d3", .function = "moderator", .online = false}};
  auto checkin = std::make_shared<shared::CheckInView>();
  // Present people 4 + 2 = 6 out of 5 + 3 = 8 people gives "6 z 8"; no_show does not add to the
  // present count. One approved category out of two gives "1 z 2".
  checkin->teams = {{.team = "t1", .present = 4, .no_show = 1}, {.team = "t2", .present = 2}};
  checkin->teams[0].people.resize(5);
  checkin->teams[1].people.resize(3);
  auto results = std::make_shared<shared::ResultsView>();
  results->categories = {{.category = "k1", .status = "approved"},
                         {.category = "k2", .status = "preliminary"}};

  struct Case {
    const char* name;
    OverviewReads reads;
    Read<shared::ItView> it;
    ChainCounts chain;
    std::vector<std::string> values;
    std::vector<Alarm> tones;
  };
  const auto itView = std::make_shared<const shared::ItView>(it);
  // Cases: unread views show "…" with no tone. A failed read with no view turns Err, while the log
  // tile's tone depends only on the chain. Chain counts {3, 0} read "v pořádku" and {3, 1} read
  // "přerušen" with Err. A stale devices view keeps its own Warn; a stale check-in view with
  // nothing to warn about turns Err.
  const std::vector<Case> cases = {
      {"nothing read yet",
       {},
       {},
       {},
       {"…", "…", "…", "nic načteno"},
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"every read failed: err, the log only for its chain",
       {{nullptr, failed}, {nullptr, failed}, {nullptr, failed}},
       {nullptr, failed},
       {},
       {"…", "…", "…", "nic načteno"},
       {Tone::Err, Tone::Err, Tone::Err, std::nullopt}},
      {"views, the device reading never offline",
       {{}, {checkin, nullptr}, {results, nullptr}},
       {itView, nullptr},
       {3, 0},
       {"2 z 3", "6 z 8", "1 z 2", "v pořádku"},
       {Tone::Warn, std::nullopt, std::nullopt, std::nullopt}},
      {"a stale view keeps its own alarm; without one it turns err",
       {{}, {checkin, failed}, {results, nullptr}},
       {itView, failed},
       {3, 1},
       {"2 z 3", "6 z 8", "1 z 2", "přerušen"},
       {Tone::Warn, Tone::Err, std::nullopt, Tone::Err}},
  };
  // Labels and the sections of the first and last tiles are the same in every case.
  for (const auto& c : cases) {
    const auto tiles = phoneTiles(c.reads, c.it, c.chain, std::string("me"));
    ASSERT_EQ(tiles.size(), 4u) << c.name;
    std::vector<std::string> labels, values;
    std::vector<Alarm> tones;
    for (const auto& tile : tiles) {
      labels.push_back(tile.label);
      values.push_back(tile.value);
      tones.push_back(tile.tone);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Zařízení", "Prezence", "Výsledky", "Log"}));
    EXPECT_EQ(values, c.values) << c.name;
    EXPECT_EQ(tones, c.tones) << c.name;
    EXPECT_EQ(tiles[0].section, ItSection::Ops);
    EXPECT_EQ(tiles[3].section, ItSection::Log);
  }
}

// Panels and Floor targets open themselves whether or not the IT tabs are present. Every other
// target opens its matching ItSection only when tabs are present, and opens nothing on the
// read-only screen.
TEST(ItOverviewWords, WhatARowOfKResheniOpens) {
  struct Case {
    AttentionTarget target;
    AttentionKind kind;
    std::string_view icon;
    AttentionOpens withTabs;
    AttentionOpens readOnly;
  };
  const std::vector<Case> cases = {
      {AttentionTarget::Panels,
       AttentionKind::Place,
       "gavel",
       {AttentionTarget::Panels, {}},
       {AttentionTarget::Panels, {}}},
      {AttentionTarget::Floor,
       AttentionKind::Floor,
       "flag",
       {AttentionTarget::Floor, {}},
       {AttentionTarget::Floor, {}}},
      {AttentionTarget::Ops, AttentionKind::Device, "tablet-smartphone", {{}, ItSection::Ops}, {}},
      {AttentionTarget::Log, AttentionKind::Log, "scroll-text", {{}, ItSection::Log}, {}},
      {AttentionTarget::Checkin,
       AttentionKind::Checkin,
       "clipboard-check",
       {{}, ItSection::Checkin},
       {}},
      {AttentionTarget::Results, AttentionKind::Results, "trophy", {{}, ItSection::Results}, {}},
  };
  // Each kind maps to its own icon name. With tabs, every target opens something.
  for (const auto& c : cases) {
    Attention item;
    item.target = c.target;
    item.kind = c.kind;
    EXPECT_EQ(attentionIcon(c.kind), c.icon);
    EXPECT_EQ(attentionOpens(item, true), c.withTabs) << attentionTargetText(c.target);
    EXPECT_EQ(attentionOpens(item, false), c.readOnly) << attentionTargetText(c.target);
    EXPECT_TRUE(attentionOpens(item, true).any());
  }
  // The heading always shows the count, including 0.
  EXPECT_EQ(attentionHeading(0), "K řešení · 0");
  EXPECT_EQ(attentionHeading(3), "K řešení · 3");
}

}  // namespace
