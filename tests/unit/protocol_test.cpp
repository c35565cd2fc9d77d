/*
 * Pins down the live protocol layer by example: how refs are read and written, how refusals map to
 * verdicts, how pairing QR text and command ids are formed, how every server record is read and
 * written back, and how endpoint URLs are built. The constant bodies near the top are shared: the
 * Records tests read them with parseBody, write them back through json and compare, or change one
 * field through a JSON pointer and expect a ProtocolError naming that field. Two free functions
 * read the same event text by two routes, straight from the text and through a parsed tree, so
 * tests can demand identical output or identical error text from both. No state is kept between
 * tests.
 */
#include "shared/live/protocol.hpp"

#include <set>

#include <gtest/gtest.h>

using namespace velto::shared;
using nlohmann::json;

namespace {

// ---------------------------------------------------------------------------
// Bodies as a server sends them, shared by the round-trip and wrong-shape
// tables.

constexpr const char* REF = R"({"epoch":2,"seq":41})";

// Used alone as the Station round-trip body and as the base for Station wrong-shape cases, so its
// keys must stay exactly the ones Station writes back; unknown keys are dropped on reading and
// would break the comparison.
constexpr const char* STATION = R"({"table":1,"seat_kind":"plus","seat_position":2})";

// A full event whose station actor and data object let the round trip cover nested and free-form
// values; the two-reader tests below also build hundreds of variants from it by removing or
// replacing each of its ten top-level keys.
constexpr const char* LIVE_EVENT = R"({
  "id":"2:41","epoch":2,"seq":41,"type":"entry.called","command_id":"c-41",
  "command_type":"entry.call",
  "actor":{"kind":"device","station":{"table":1,"seat_kind":"plus","seat_position":2},"debug":false},
  "data":{"entry":"e1"},"at":"2025-05-01T10:00:00Z","prev_hash":"ab12"})";

// The second performance leaves out dnf, so the round trip shows that an absent optional stays
// absent and is not written back as false.
constexpr const char* SNAPSHOT = R"({
  "id":"2:41","epoch":3,"status":"running","lease_holder":"cloud",
  "performances":[{"entry":"e1","called_at_ms":1714550400000,"dnf":true},
                  {"entry":"e2","called_at_ms":1714550500000}]})";

// events holds refs as strings; the wrong-shape table replaces the whole list with one string and
// one element with a number, and expects both to fail.
constexpr const char* COMMAND_RESULT =
    R"({"id":"2:43","events":["2:42","2:43"],"duplicate":false,"epoch":2})";

// data is free-form here, yet removing it must still fail with the field named data, as a
// wrong-shape case checks.
constexpr const char* COMMAND_ENVELOPE = R"({
  "command_id":"0b8f2c1e-5d3a-4f6b-9c7d-1e2f3a4b5c6d","type":"score.submit",
  "data":{"entry":"e1","areas":{"a1":850}}})";

// The wrong-shape table relies on id holding a ref string: the number 241 in its place has to be
// refused.
constexpr const char* KEEPALIVE = R"({"epoch":2,"id":"2:41"})";

// The non-ASCII name makes the round trip cover multi-byte UTF-8 text inside a record.
constexpr const char* PAIR_RESULT = R"({
  "kind":"competition","token":"tok-1","id":"d3","name":"Zařízení 3","competition_id":"k1",
  "protocol":3})";

// The two roles differ on purpose: the first has a station and no function, the second a function
// and no station, so both shapes of a role are read and written back.
constexpr const char* ME = R"({
  "kind":"fleet","id":"f7","name":"Tablet 7",
  "competition":{"id":"k1","name":"Jarní pohár","status":"running"},
  "roles":[
    {"competition_id":"k1","competition_name":"Jarní pohár","competition_status":"running",
     "device_id":"d3","assignment_id":"as1","station":{"table":1,"seat_kind":"tech","seat_position":1},
     "label":"Stůl 1"},
    {"competition_id":"k2","competition_name":"Podzimní pohár","competition_status":"finished",
     "device_id":"d9","assignment_id":"as9","function":"checkin","label":"Prezence"}]})";

// The richest body: optional fields that are present, absent and null, a second panel whose
// open_category and current are null, maps keyed by category and by entry, and an entry without
// planned_at. FieldsLandWhereTheyBelong reads specific values out of it, so changing a value here
// means changing that test as well.
constexpr const char* FLOW = R"({
  "advancer":"moderator",
  "next":[{"entry":"e2","panel":"p1","category":"c1","lane":1,"ready":false,
           "blocked":"panel_waiting","waiting_on":[{"kind":"plus","position":2}],
           "opens_category":true}],
  "set_aside":[{"entry":"e3","panel":"p1","category":"c1","set_aside":true,
                "set_aside_reason":"Chybí kostým","ready":true,"waiting_on":[]}],
  "last":[{"entry":"e1","panel":"p1","category":"c1","called_at_ms":1714550400000,"dnf":false,
           "waiting_on":[{"kind":"tech","position":1}]}],
  "resumes":true,
  "done":false,
  "next_day":{"id":"d2","date":"2025-05-02","start_seconds":32400},
  "day_ended":false,
  "panels":[
    {"panel":"p1","name":"Porota A","table":1,"categories":["c1","c2"],"open_category":"c1",
     "current":{"entry":"e1","panel":"p1","category":"c1","called_at_ms":1714550400000},
     "waiting_on":[{"kind":"tech","position":1}],"category_waiting_on":[],"remaining":3,
     "plus_judges":3,"tech_judges":1,"most_plus_judges":3,"most_tech_judges":1,
     "places":[{"kind":"plus","position":1,"paired":true,"online":false}]},
    {"panel":"p2","name":"Porota B","table":2,"categories":[],"open_category":null,
     "current":null,"waiting_on":[],"category_waiting_on":[],"remaining":0,"plus_judges":0,
     "tech_judges":0,"most_plus_judges":0,"most_tech_judges":0,"places":[]}],
  "lineup":{"c1":[{"entry":"e1","panel":"p1","category":"c1","called_at_ms":1714550400000},
                  {"entry":"e2","panel":"p1","category":"c1"}]},
  "categories":{"c1":"Junioři · Show"},
  "entries":{"e1":{"number":7,"title":"Vlny","team":"TJ Sokol",
                   "planned_at":"2025-05-01T10:00:00+02:00",
                   "expected_at":"2025-05-01T10:12:00+02:00","checkin":"pending"},
             "e2":{"number":8,"title":"Bouře","team":"DK Praha"}},
  "delay_seconds":720})";

// Leaves out lineup, next_day, resumes, day_ended and delay_seconds; the round trip passing shows
// each may be absent and is not written back when absent.
constexpr const char* FLOW_MINIMAL = R"({
  "advancer":"head_judge","next":[],"set_aside":[],"last":[],"done":true,"panels":[],
  "categories":{},"entries":{}})";

// The first entry carries score, tech, panel_avg and off_areas while the second carries none of
// them, so one body covers both an entry with a judge's work and a bare one.
constexpr const char* SEAT = R"({
  "station":{"table":1,"seat_kind":"plus","seat_position":2},"panel":"p1","category":"c1",
  "panel_name":"Porota A","category_name":"Junioři","seated":true,"confirmed":false,
  "can_confirm":true,
  "entries":[
    {"entry":"e1","panel":"p1","category":"c1","called_at_ms":1714550400000,"current":true,
     "score":{"areas":{"a1":850,"a2":700},"total_cp":1550,"submitted_at_ms":1714550460000},
     "tech":{"deductions":[{"item":"i1","count":2}],"total_cp":100,"confirmed":true,
             "version":"v3"},
     "panel_avg":{"a1":800},"off_areas":["a2"]},
    {"entry":"e2","panel":"p1","category":"c1","current":false}],
  "behind":[{"entry":"e0","panel":"p1","category":"c0","called_at_ms":1714540000000}],
  "categories":{"c0":"Děti"},
  "areas":[{"id":"a1","name":"Choreografie","description":"Nápad a stavba",
            "max_points_cp":1000,"step_cp":50}],
  "items":[{"id":"i1","name":"Pád","description":"","points_cp":50,"unit":"occurrence",
            "quick_count":true}],
  "names":{"e1":{"number":7,"title":"Vlny","team":"TJ Sokol"}}})";

// panel and category are null rather than absent: the wrong-shape table shows that removing them
// from SEAT is an error, so they are nullable, not optional.
constexpr const char* SEAT_UNSEATED = R"({
  "station":{"table":3,"seat_kind":"tech","seat_position":1},"panel":null,"category":null,
  "panel_name":"","category_name":"","seated":false,"confirmed":false,"can_confirm":false,
  "entries":[],"behind":[],"categories":{},"areas":[],"items":[],"names":{}})";

// The three rows show a ranked row with every mark, a partly marked row with null marks and no
// rank, and a dnf row whose marks are all null.
constexpr const char* RESULTS = R"({
  "categories":[{"category":"c1","name":"Junioři","formula":"average","unit_cp":10,
    "plus_judges":2,"tech_judges":1,
    "rows":[{"entry":"e1","panel":"p1","plus":[1550,1600],"deductions_cp":100,
             "result_cp":1480,"rank":1},
            {"entry":"e2","panel":"p1","plus":[1400,null],"deductions_cp":null,
             "result_cp":null},
            {"entry":"e3","panel":"p1","plus":[null,null],"deductions_cp":null,
             "result_cp":null,"dnf":true}],
    "status":"awaiting_approval","version":2,"changed":true,"hash":"9f2c"}],
  "entries":{"e1":{"number":7,"title":"Vlny","team":"TJ Sokol"}},
  "panels":{"p1":"Porota A"}})";

// The first person has status and at_ms while the second has neither, and e2 leaves out problem,
// scratched and every handoff field, covering optional fields inside nested lists and maps.
constexpr const char* CHECKIN = R"({
  "days":[{"id":"d1","date":"2025-05-01"},{"id":"d2","date":"2025-05-02"}],"day":"d1",
  "teams":[{"team":"t1","name":"TJ Sokol","present":1,"no_show":0,"problems":1,
    "people":[{"membership":"m1","first_name":"Jana","last_name":"Nováková","status":"present",
               "at_ms":1714550000000,"entries":["e1"]},
              {"membership":"m2","first_name":"Petr","last_name":"Dvořák","entries":["e1"]}]}],
  "entries":{
    "e1":{"entry":"e1","row":"r1","team":"t1","number":7,"title":"Vlny",
          "category":"Junioři · Show","scratched":false,"members":["m1","m2"],"missing":["m2"],
          "missing_names":["Petr Dvořák"],"pending":1,"min_count":2,"problem":"below_minimum",
          "group":"handed_off","starts_without":false,"handoff_at_ms":1714550100000,
          "handoff_note":"Volat trenérce","category_confirmed":true},
    "e2":{"entry":"e2","row":"r2","team":"t1","number":8,"title":"Bouře","category":"Junioři",
          "members":[],"missing":[],"missing_names":[],"pending":0,"min_count":1,
          "group":"ok"}}})";

// Devices cover a seated online device, a revoked device with a function and a fleet id, and a
// bare device with an empty label; fleet f8 has no elsewhere list.
constexpr const char* IT = R"({
  "state":{"status":"running","lease_holder":"hala-1","epoch":2,"head":"2:41","protocol":3,
           "server_time_ms":1714550500000},
  "tables":[{"table":1,"plus_judges":3,"tech_judges":1}],
  "devices":[
    {"id":"d1","station":{"table":1,"seat_kind":"tech","seat_position":1},"label":"Stůl 1",
     "assignment_id":"as1","app_version":"0.3.0","paired_at_ms":1714540000000,"online":true,
     "last_seen_ms":1714550499000},
    {"id":"d2","function":"moderator","label":"Moderátor","fleet_device_id":"f7",
     "paired_at_ms":1714540000000,"revoked_at_ms":1714545000000,"online":false},
    {"id":"d3","label":"","paired_at_ms":1714540000000,"online":false}],
  "pairings":[{"id":"pc1","expires_at_ms":1714551000000}],
  "fleet":[
    {"id":"f7","name":"Tablet 7","elsewhere":[
      {"competition_id":"k2","competition_name":"Podzimní pohár","competition_status":"running",
       "device_id":"d9","assignment_id":"as9","function":"checkin","label":"Prezence"}]},
    {"id":"f8","name":"Tablet 8"}]})";

// One event carries a refusal as its data and one has null data and chain_ok false;
// FieldsLandWhereTheyBelong reads the refusal back out of the first event's data.
constexpr const char* EVENTS = R"({
  "events":[
    {"id":"2:41","epoch":2,"seq":41,"type":"command.refused","command_id":"c-41",
     "command_type":"score.submit","actor":{"kind":"device","function":"head_judge"},
     "data":{"code":"category_closed","message":"Kategorie je uzavřená.",
             "command":{"type":"score.submit"}},
     "at":"2025-05-01T10:01:00Z","prev_hash":"aa","chain_ok":true},
    {"id":"1:40","epoch":1,"seq":40,"type":"entry.called","command_id":"c-40",
     "command_type":"entry.call","actor":{"kind":"http"},"data":null,
     "at":"2025-05-01T10:00:00Z","prev_hash":"bb","chain_ok":false}],
  "before":40})";

// Reads a body as T through the text route and writes the record back as a json tree, ready to
// compare with the tree the body came from. Any key T does not keep is lost on the way, which
// UnknownFieldsAndOpenWordsAreTolerated relies on.
template <class T>
json roundTrip(const json& body) {
  // Dumping first means parseBody gets text, as it would from a response, and not a tree.
  return json(parseBody<T>(body.dump()));
}

// Reads text as T and discards the record; a plain function pointer to it fills the wrong-shape
// table, where only the thrown ProtocolError matters.
template <class T>
void parseAs(std::string_view text) {
  (void)parseBody<T>(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// parseRef and formatRef

TEST(ParseRef, AcceptsExactlyDigitsColonDigits) {
  // An empty expected value means parseRef must refuse the text.
  struct Case {
    std::string text;
    std::optional<Ref> expected;
  };
  // Only unsigned decimal digits on both sides of a single colon pass: no spaces, signs, radix
  // prefixes, fractions, newlines, embedded NUL or non-ASCII digits. Each part must fit int64, so
  // the largest int64 passes and one more fails.
  const std::vector<Case> cases = {
      {"3:17", Ref{3, 17}},
      {"0:0", Ref{0, 0}},
      {"2:41", Ref{2, 41}},
      // Leading zeros are still digits.
      {"007:010", Ref{7, 10}},
      {"9223372036854775807:9223372036854775807", Ref{9223372036854775807, 9223372036854775807}},
      {"3:", std::nullopt},
      {":17", std::nullopt},
      {":", std::nullopt},
      {"", std::nullopt},
      {"3", std::nullopt},
      {" 3:17", std::nullopt},
      {"3:17 ", std::nullopt},
      {"3 :17", std::nullopt},
      {"3: 17", std::nullopt},
      {"3:17:1", std::nullopt},
      {"-3:17", std::nullopt},
      {"3:-17", std::nullopt},
      {"+3:17", std::nullopt},
      {"3:+17", std::nullopt},
      {"a:b", std::nullopt},
      {"3a:17", std::nullopt},
      {"0x3:17", std::nullopt},
      {"3.0:17", std::nullopt},
      {"3:17\n", std::nullopt},
      {std::string("3:1\0"
                   "7",
                   5),
       std::nullopt},
      {"\xEF\xBC\x93:17", std::nullopt},  // a full-width three
      // One past int64 in either part, and far beyond.
      {"9223372036854775808:1", std::nullopt},
      {"1:9223372036854775808", std::nullopt},
      {"1:99999999999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    // The text is quoted in the message so cases that differ only by a leading or trailing space
    // can be told apart.
    EXPECT_EQ(parseRef(c.text), c.expected) << '"' << c.text << '"';
  }
}

// formatRef writes epoch, a colon and seq in decimal; its output must read back to the same ref
// even at the largest int64 epoch.
TEST(FormatRef, WritesEpochColonSeqAndReadsBack) {
  EXPECT_EQ(formatRef(Ref{0, 0}), "0:0");
  EXPECT_EQ(formatRef(Ref{2, 41}), "2:41");
  // Epoch 9223372036854775807 formats as "9223372036854775807:1", which parseRef must still
  // accept.
  const Ref largest{9223372036854775807, 1};
  EXPECT_EQ(parseRef(formatRef(largest)), largest);
}

// ---------------------------------------------------------------------------
// verdictOf

TEST(VerdictOf, ReadsOnlyTheCode) {
  // The verdict is compared as text through verdictText so the table reads as words.
  struct Case {
    std::optional<Refusal> refusal;
    std::string_view verdict;
  };
  // Every refusal built here carries the same message, so only the code can steer the verdict.
  const auto code = [](std::string c) { return Refusal{"Věta pro lidi.", std::move(c)}; };
  // Four codes give revoked, two give stale, one gives resync and busy gives retry; no refusal, a
  // refusal without a code and an empty code also give retry. Any other non-empty code, including
  // case or space variants of known ones, gives final.
  const std::vector<Case> cases = {
      {code("bad_token"), "revoked"},
      {code("device_revoked"), "revoked"},
      {code("not_your_competition"), "revoked"},
      {code("role_changed"), "revoked"},
      {code("lease_elsewhere"), "stale"},
      {code("stale_epoch"), "stale"},
      {code("resume_not_in_log"), "resync"},
      {code("busy"), "retry"},
      {std::nullopt, "retry"},
      {Refusal{}, "retry"},
      {Refusal{"Zařízení bylo odvoláno.", std::nullopt}, "retry"},
      {code(""), "retry"},
      {code("protocol_mismatch"), "final"},
      {code("category_closed"), "final"},
      // Codes match whole and exactly; anything else is a code this device
      // does not know.
      {code("BUSY"), "final"},
      {code(" busy"), "final"},
      {code("stale"), "final"},
  };
  for (const auto& c : cases) {
    // A missing refusal and a refusal without a code share one label.
    const std::string label = c.refusal && c.refusal->code ? *c.refusal->code : "<no code>";
    EXPECT_EQ(verdictText(verdictOf(c.refusal)), c.verdict) << label;
    // verdictOf also takes a pointer: null must act like an empty optional and a pointer like the
    // refusal it points to.
    const Refusal* pointer = c.refusal ? &*c.refusal : nullptr;
    EXPECT_EQ(verdictOf(pointer), verdictOf(c.refusal)) << label;
  }
}

// parseRefusal accepts any response body: an object becomes a refusal with whichever of message
// and code are strings, ignoring other keys, while non-object text, bad JSON or a non-string code
// read as none.
TEST(ParseRefusal, ABodyThatIsNoRefusalReadsAsNone) {
  struct Case {
    std::string body;
    std::optional<Refusal> expected;
  };
  // "{}" gives a refusal with neither field, which differs from none.
  const std::vector<Case> cases = {
      {R"({"code":"device_revoked","message":"Zařízení bylo odvoláno."})",
       Refusal{"Zařízení bylo odvoláno.", "device_revoked"}},
      {R"({"message":"Nelze."})", Refusal{"Nelze.", std::nullopt}},
      {R"({"code":"busy","detail":{"retry_after":2}})", Refusal{std::nullopt, "busy"}},
      {"{}", Refusal{}},
      {"", std::nullopt},
      {"<html>502 Bad Gateway</html>", std::nullopt},
      {"[]", std::nullopt},
      {"\"busy\"", std::nullopt},
      {R"({"code":409})", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseRefusal(c.body), c.expected) << c.body;
  }
  // So a gateway error page reads as no refusal, and no refusal gives the retry verdict.
  EXPECT_EQ(verdictOf(parseRefusal("<html>502 Bad Gateway</html>")), Verdict::Retry);
}

// ---------------------------------------------------------------------------
// parsePairingQr

TEST(ParsePairingQr, TakesOnlyAPairObjectWithTextUrlAndCode) {
  struct Case {
    std::string text;
    std::optional<PairingQr> expected;
  };
  // The one value every accepted case must produce, whatever the key order or extra keys.
  const PairingQr qr{"pair", "https://hala.local", "ABCD2345"};
  // Accepted only when the whole text, apart from surrounding whitespace, is one JSON object whose
  // velto is exactly the string pair and whose url and code are both strings. Missing, null or
  // wrongly typed fields, trailing text and any other JSON value give none.
  const std::vector<Case> cases = {
      {R"({"velto":"pair","url":"https://hala.local","code":"ABCD2345"})", qr},
      {" \n{\"code\":\"ABCD2345\",\"url\":\"https://hala.local\",\"velto\":\"pair\"}\n", qr},
      {R"({"velto":"pair","url":"https://hala.local","code":"ABCD2345","token":"x"})", qr},
      {R"({"velto":"pair","url":"https://hala.local","code":12345678})", std::nullopt},
      {R"({"velto":"pair","url":null,"code":"ABCD2345"})", std::nullopt},
      {R"({"velto":"pair","code":"ABCD2345"})", std::nullopt},
      {R"({"velto":"pair","url":"https://hala.local"})", std::nullopt},
      {R"({"url":"https://hala.local","code":"ABCD2345"})", std::nullopt},
      {R"({"velto":"Pair","url":"https://hala.local","code":"ABCD2345"})", std::nullopt},
      {R"({"velto":true,"url":"https://hala.local","code":"ABCD2345"})", std::nullopt},
      {R"({"velto":"pair","url":"https://hala.local","code":"ABCD2345"} x)", std::nullopt},
      {"ABCD-2345", std::nullopt},
      {R"(["pair","https://hala.local","ABCD2345"])", std::nullopt},
      {"42", std::nullopt},
      {"\"pair\"", std::nullopt},
      {"null", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parsePairingQr(c.text), c.expected) << c.text;
  }
}

TEST(ParsePairingQr, DropsEveryOtherField) {
  // Extra keys are dropped on reading, so writing the QR back yields only the three known fields.
  const auto qr = parsePairingQr(
      R"({"velto":"pair","url":"https://hala.local","code":"ABCD2345","extra":[1,2]})");
  // Stops here on none so the dereference below never touches an empty optional.
  ASSERT_TRUE(qr);
  EXPECT_EQ(json(*qr),
            json::parse(R"({"velto":"pair","url":"https://hala.local","code":"ABCD2345"})"));
}

// ---------------------------------------------------------------------------
// Command ids

namespace {

// 8-4-4-4-12 lower-case hex digits, version digit 4, variant digit 8, 9, a or b.
bool isLowerV4Uuid(const std::string& id) {
  // 36 characters: 32 hex digits and 4 hyphens.
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    // Hyphens sit at 8, 13, 18 and 23, splitting the digits into groups of 8, 4, 4, 4 and 12.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  // Index 14 is the first digit of the third group, the version; index 19 is the first of the
  // fourth group, the variant. Upper-case hex has already failed in the loop.
  return id[14] == '4' && std::string_view("89ab").find(id[19]) != std::string_view::npos;
}

}  // namespace

// 500 ids in a row must each pass the shape check and all differ; the set size catches any repeat.
TEST(NewCommandId, IsAFreshLowerCaseVersion4Uuid) {
  std::set<std::string> seen;
  for (int i = 0; i < 500; ++i) {
    const std::string id = newCommandId();
    EXPECT_TRUE(isLowerV4Uuid(id)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 500u);
}

// Bytes go out in order as two lower-case hex digits each, in groups of 4, 2, 2, 2 and 6 bytes;
// the high nibble of byte 6 becomes 4 and the top two bits of byte 8 become binary 10.
TEST(CommandIdFromBytes, GroupsTheBytesAndSetsVersionAndVariant) {
  struct Case {
    std::array<std::uint8_t, 16> bytes;
    std::string expected;
  };
  // In the third case byte 6 is 0x06 and comes out as 46, and byte 8 is 0x08 and comes out as 88;
  // with every byte 0xff those two become 4f and bf.
  const std::vector<Case> cases = {
      {{}, "00000000-0000-4000-8000-000000000000"},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff},
       "ffffffff-ffff-4fff-bfff-ffffffffffff"},
      {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e,
        0x0f},
       "00010203-0405-4607-8809-0a0b0c0d0e0f"},
      {{0xDE, 0xAD, 0xBE, 0xEF, 0x12, 0x34, 0xC6, 0x78, 0x5A, 0xBC, 0x9A, 0xBC, 0xDE, 0xF0, 0x12,
        0x34},
       "deadbeef-1234-4678-9abc-9abcdef01234"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commandIdFromBytes(c.bytes), c.expected);
  }
}

// Filling all sixteen bytes with each value from 0 to 255 covers every high nibble at byte 6 and
// every top-bit pair at byte 8, and each result must still pass the lower-case version 4 check.
TEST(CommandIdFromBytes, EveryByteValueKeepsTheVersionAndVariantDigits) {
  for (int value = 0; value < 256; ++value) {
    std::array<std::uint8_t, 16> bytes{};
    bytes.fill(static_cast<std::uint8_t>(value));
    const std::string id = commandIdFromBytes(bytes);
    EXPECT_TRUE(isLowerV4Uuid(id)) << value << ": " << id;
  }
}

// ---------------------------------------------------------------------------
// Records

TEST(Records, RoundTripKeepsEveryFieldAbsentOrNullAsItCame) {
  // A function pointer per row lets one table hold every record type.
  struct Case {
    const char* name;
    json (*roundTrip)(const json&);
    const char* body;
  };
  // Some types appear twice, once with a full body and once with a sparse one, so both shapes must
  // come back unchanged.
  const std::vector<Case> cases = {
      {"Ref", roundTrip<Ref>, REF},
      {"LiveEvent", roundTrip<LiveEvent>, LIVE_EVENT},
      {"LiveEvent, data null", roundTrip<LiveEvent>,
       R"({"id":"1:1","epoch":1,"seq":1,"type":"x","command_id":"c","command_type":"y",
           "actor":{"kind":"system"},"data":null,"at":"","prev_hash":""})"},
      {"CommandRefusedData", roundTrip<CommandRefusedData>,
       R"({"code":"category_closed","message":"Kategorie je uzavřená.","reason":"approved",
           "command":{"type":"score.submit","data":{"entry":"e1"}}})"},
      {"CommandRefusedData, bare", roundTrip<CommandRefusedData>,
       R"({"code":"busy","message":""})"},
      {"Keepalive", roundTrip<Keepalive>, KEEPALIVE},
      {"Snapshot", roundTrip<Snapshot>, SNAPSHOT},
      {"CommandEnvelope", roundTrip<CommandEnvelope>, COMMAND_ENVELOPE},
      {"CommandResult", roundTrip<CommandResult>, COMMAND_RESULT},
      {"Refusal", roundTrip<Refusal>, R"({"message":"Nelze.","code":"stale_epoch"})"},
      {"Refusal, empty", roundTrip<Refusal>, "{}"},
      {"Station", roundTrip<Station>, STATION},
      {"Seat", roundTrip<Seat>, R"({"kind":"tech","position":1})"},
      {"PairRequest", roundTrip<PairRequest>,
       R"({"code":"ABCD2345","protocol":3,"app_version":"0.3.0"})"},
      {"PairResult", roundTrip<PairResult>, PAIR_RESULT},
      {"PairResult, fleet", roundTrip<PairResult>,
       R"({"kind":"fleet","token":"t","id":"f7","name":"Tablet 7","protocol":3})"},
      {"Me", roundTrip<Me>, ME},
      {"Me, no roles", roundTrip<Me>,
       R"({"kind":"competition","id":"d3","name":"Zařízení 3","roles":[]})"},
      {"PairingQr", roundTrip<PairingQr>,
       R"({"velto":"pair","url":"https://hala.local","code":"ABCD2345"})"},
      {"FlowView", roundTrip<FlowView>, FLOW},
      {"FlowView, minimal", roundTrip<FlowView>, FLOW_MINIMAL},
      {"SeatView", roundTrip<SeatView>, SEAT},
      {"SeatView, unseated", roundTrip<SeatView>, SEAT_UNSEATED},
      {"ResultsView", roundTrip<ResultsView>, RESULTS},
      {"CheckInView", roundTrip<CheckInView>, CHECKIN},
      {"ItView", roundTrip<ItView>, IT},
      {"ItEventsPage", roundTrip<ItEventsPage>, EVENTS},
  };
  for (const auto& c : cases) {
    // Compared as trees, not text, so key order and whitespace in the bodies do not matter.
    const json body = json::parse(c.body);
    // On failure the message shows what came back, to spot which field was lost or added.
    EXPECT_EQ(c.roundTrip(body), body) << c.name << ": " << c.roundTrip(body).dump();
  }
}

TEST(Records, FieldsLandWhereTheyBelong) {
  // Checks that values land in the right members: absent and null optionals as empty, nested lists
  // and maps in place.
  const auto flow = parseBody<FlowView>(FLOW);
  ASSERT_EQ(flow.next.size(), 1u);
  EXPECT_EQ(flow.next[0].entry, "e2");
  EXPECT_EQ(flow.next[0].lane, 1);
  // next[0] has no called_at_ms key, so it must read as empty.
  EXPECT_FALSE(flow.next[0].called_at_ms);
  EXPECT_EQ(flow.next[0].blocked, "panel_waiting");
  EXPECT_EQ(flow.next[0].waiting_on, (std::vector<Seat>{{"plus", 2}}));
  EXPECT_EQ(flow.set_aside[0].set_aside_reason, "Chybí kostým");
  EXPECT_EQ(flow.last[0].called_at_ms, 1714550400000);
  ASSERT_EQ(flow.panels.size(), 2u);
  EXPECT_EQ(flow.panels[0].open_category, "c1");
  ASSERT_TRUE(flow.panels[0].current);
  EXPECT_EQ(flow.panels[0].current->entry, "e1");
  // p2 sends open_category and current as null, and both read as empty.
  EXPECT_FALSE(flow.panels[1].open_category);
  EXPECT_FALSE(flow.panels[1].current);
  // Built from a seat, then paired, then online, as the body lists them.
  EXPECT_EQ(flow.panels[0].places[0], (FlowPlace{{"plus", 1}, true, false}));
  ASSERT_TRUE(flow.lineup);
  EXPECT_EQ(flow.lineup->at("c1").size(), 2u);
  EXPECT_EQ(flow.entries.at("e1").number, 7);
  EXPECT_EQ(flow.entries.at("e1").checkin, "pending");
  // e2 has no planned_at.
  EXPECT_FALSE(flow.entries.at("e2").planned_at);
  EXPECT_EQ(flow.next_day, (FlowNextDay{"d2", "2025-05-02", 32400}));

  const auto results = parseBody<ResultsView>(RESULTS);
  const auto& rows = results.categories.at(0).rows;
  // The null mark stays as an empty element rather than being dropped, so each mark keeps its
  // position in the list.
  EXPECT_EQ(rows[1].plus, (std::vector<std::optional<std::int64_t>>{1400, std::nullopt}));
  EXPECT_FALSE(rows[1].result_cp);
  // Row 1 has no rank key, while row 0 has rank 1.
  EXPECT_FALSE(rows[1].rank);
  EXPECT_EQ(rows[0].rank, 1);
  EXPECT_EQ(rows[2].dnf, true);

  const auto seat = parseBody<SeatView>(SEAT);
  EXPECT_EQ(seat.station, (Station{1, "plus", 2}));
  ASSERT_TRUE(seat.entries[0].score);
  EXPECT_EQ(seat.entries[0].score->areas.at("a1"), 850);
  EXPECT_EQ(seat.entries[0].tech->deductions, (std::vector<TechDeduction>{{"i1", 2}}));
  EXPECT_FALSE(seat.entries[1].score);
  EXPECT_FALSE(seat.entries[1].panel_avg);
  // A null panel in the unseated view reads as empty.
  EXPECT_FALSE(parseBody<SeatView>(SEAT_UNSEATED).panel);

  const auto page = parseBody<ItEventsPage>(EVENTS);
  EXPECT_TRUE(page.events[0].chain_ok);
  EXPECT_FALSE(page.events[1].chain_ok);
  // Null data is kept as a json null value, not as an error or an empty object.
  EXPECT_TRUE(page.events[1].data.is_null());
  // A refused command's event carries the refusal the sender never heard.
  const auto refused = page.events[0].data.get<CommandRefusedData>();
  EXPECT_EQ(refused.code, "category_closed");
  // The type text matches the shared constant for refused commands.
  EXPECT_EQ(page.events[0].type, EVENT_COMMAND_REFUSED);
}

// Writing follows two rules: an empty optional member is left out, and an empty nullable member is
// written as null.
TEST(Records, OptionalIsLeftOutAndNullableIsWrittenNull) {
  // With only the three ids set, no optional keys appear in the output.
  const json entry = FlowEntry{"e1", "p1", "c1"};
  EXPECT_EQ(entry, json::parse(R"({"entry":"e1","panel":"p1","category":"c1"})"));

  // A default panel still writes open_category and current, each as null.
  const json panel = FlowPanel{};
  ASSERT_TRUE(panel.contains("open_category"));
  EXPECT_TRUE(panel["open_category"].is_null());
  ASSERT_TRUE(panel.contains("current"));
  EXPECT_TRUE(panel["current"].is_null());

  ResultRow row;
  // A null mark keeps its slot in the written list.
  row.plus = {std::nullopt, 1550};
  const json written = row;
  EXPECT_EQ(written["plus"], json::parse("[null,1550]"));
  // deductions_cp and result_cp are nullable and written as null, while rank and dnf are optional
  // and left out.
  EXPECT_TRUE(written["deductions_cp"].is_null());
  EXPECT_TRUE(written["result_cp"].is_null());
  EXPECT_FALSE(written.contains("rank"));
  EXPECT_FALSE(written.contains("dnf"));

  // A default role leaves station out, and a default refusal writes an empty object.
  EXPECT_FALSE(json(Role{}).contains("station"));
  EXPECT_EQ(json(Refusal{}), json::object());
}

// Reading is looser than writing: an explicit null in an optional field reads the same as an
// absent one.
TEST(Records, NullInAnOptionalFieldReadsAsAbsent) {
  const auto entry = parseBody<FlowEntry>(
      R"({"entry":"e1","panel":"p1","category":"c1","lane":null,"set_aside_reason":null})");
  EXPECT_FALSE(entry.lane);
  EXPECT_FALSE(entry.set_aside_reason);

  // A role's station may be absent or null; both mean no place.
  const json role = json::parse(ME)["roles"][1];
  // The second role has no station key; a copy gets an explicit null so both forms are read.
  json nullStation = role;
  nullStation["station"] = nullptr;
  EXPECT_FALSE(parseBody<Role>(role.dump()).station);
  EXPECT_FALSE(parseBody<Role>(nullStation.dump()).station);
}

// Unknown keys at any depth are read past and dropped, so the written record equals the body
// before they were added.
TEST(Records, UnknownFieldsAndOpenWordsAreTolerated) {
  json flow = json::parse(FLOW);
  const json expected = flow;
  flow["extra"] = {{"anything", 1}};
  flow["panels"][0]["tolerance_cp"] = 50;
  flow["next"][0]["future"] = nullptr;
  flow["entries"]["e1"]["club"] = "TJ";
  EXPECT_EQ(roundTrip<FlowView>(flow), expected);

  // Words a newer server may add: a function, a status, an event type, an actor.
  json me = json::parse(ME);
  // Unlike seat_kind or checkin, which the wrong-shape table refuses for unknown words, these role
  // fields take any string and keep it.
  me["roles"][1]["function"] = "referee";
  me["roles"][1]["competition_status"] = "paused";
  const auto read = parseBody<Me>(me.dump());
  EXPECT_EQ(read.roles[1].function, "referee");
  EXPECT_EQ(read.roles[1].competition_status, "paused");

  json event = json::parse(LIVE_EVENT);
  // The type takes any string, and the actor must be an object but comes back whole, unknown kind
  // and extra key included.
  event["type"] = "panel.renamed_twice";
  event["actor"] = {{"kind", "robot"}, {"serial", 7}};
  EXPECT_EQ(roundTrip<LiveEvent>(event), event);
}

// What reading an event through a whole document tree gives: the value, or
// the error's text.
std::string eventThroughTree(std::string_view text) {
  // Parses the whole text into a tree first, then fills the event from it, returning the event
  // written back as compact JSON or the error text with a prefix. A json::exception gets its own
  // prefix, so an error escaping as a library exception instead of a ProtocolError makes the two
  // readers disagree.
  try {
    LiveEvent event;
    from_json(parseJsonText(text), event);
    return json(event).dump();
  } catch (const ProtocolError& e) {
    return std::string("error: ") + e.what();
  } catch (const json::exception& e) {
    return std::string("json error: ") + e.what();
  }
}

// Reads the same text with parseBody alone; only ProtocolError is caught, so any other exception
// fails the calling test outright.
std::string eventStraight(std::string_view text) {
  try {
    return json(parseBody<LiveEvent>(text)).dump();
  } catch (const ProtocolError& e) {
    return std::string("error: ") + e.what();
  }
}

// For every text built below, reading straight and reading through a tree must give the same event
// or the same error message, byte for byte.
TEST(Records, AnEventReadStraightFromTheTextMatchesOneReadThroughATree) {
  // Compact form of the body, so pieces can be spliced by position.
  const std::string body = json::parse(LIVE_EVENT).dump();
  const std::string rest = body.substr(1);  // after the opening brace
  // Hand-made texts: early bad values overridden by later keys, late bad values overriding good
  // ones, deep unknown keys, non-object bodies, trailing text and a body cut off after a key.
  std::vector<std::string> texts = {
      body,
      // A later duplicate of a key wins, as in an object read whole.
      "{\"id\":null,\"seq\":\"x\",\"data\":{\"a\":[1,{\"b\":2}]}," + rest,
      "{\"id\":\"9:9\",\"actor\":7," + rest,
      body.substr(0, body.size() - 1) + ",\"id\":5}",
      body.substr(0, body.size() - 1) + ",\"actor\":[{\"kind\":1}]}",
      body.substr(0, body.size() - 1) + ",\"seq\":{\"n\":1}}",
      // Fields nobody reads are passed over, however deep.
      "{\"extra\":{\"x\":[[{\"y\":null}],true,1.5,-3]},\"more\":[1]," + rest,
      "[" + body + "]",
      "\"text\"",
      "7",
      body + " x",
      "{\"id\":",
  };
  json base = json::parse(LIVE_EVENT);
  // Replacement values of every JSON kind, including the largest unsigned and signed 64-bit
  // numbers, so each field meets integers at both edges.
  const std::vector<json> values = {nullptr,
                                    "text",
                                    7,
                                    -1,
                                    1.5,
                                    true,
                                    json::array({1, "a"}),
                                    json::object({{"k", {1, 2}}}),
                                    json(18446744073709551615ull),
                                    json(9223372036854775807ll)};
  // For each of the ten top-level keys, one text without it and one per replacement value: 10
  // times 11 gives 110 texts.
  for (const auto& [name, _] : base.items()) {
    json without = base;
    without.erase(name);
    texts.push_back(without.dump());
    for (const json& value : values) {
      json changed = base;
      changed[name] = value;
      texts.push_back(changed.dump());
    }
  }
  // Values as they may be written, each in place of one field: escapes,
  // letters outside ASCII and bytes that are not UTF-8, numbers at the edges
  // of what fits, text that is not JSON.
  const std::vector<std::string> written = {
      R"("a\"b\\c\/d\be\ff\ng\rh\ti")",
      R"("\u0041\u010d")",
      R"("\ud83d\ude00")",
      R"("\ud800")",
      R"("\x")",
      "\"Nov\u00e1kov\u00e1 \u010cesk\u00e1\"",
      "\"Nov\xC3\xA1kov\xC3\xA1 \xF0\x9F\x98\x80 \xE2\x82\xAC \x7F\"",
      "\"\xC3\"",
      "\"\xC0\xAF\"",
      "\"\xE0\x80\xAF\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xF8\x88\x80\x80\x80\"",
      "\"\x01\"",
      "\"a\tb\"",
      "0",
      "-0",
      "01",
      "-",
      "1.0",
      "1e2",
      "2E-1",
      "123456789012345678",
      "1234567890123456789",
      "-123456789012345678",
      "-9223372036854775808",
      "9999999999999999999",
      "-9999999999999999999",
      "99999999999999999999",
      "[]",
      "{}",
      " [ 1 , -2 , { \"a\" : [ true , false , null ] } ] ",
      R"({"a":1,"a":2})",
      "[1,]",
      "{\"a\":}",
      "tru",
      "nul",
      "\"open",
  };
  // Each raw value is put first, before the rest of the event, which no longer holds that key, so
  // the raw text is the key's only value; 38 raw values across ten keys give 380 more texts.
  for (const auto& [name, _] : base.items()) {
    json without = base;
    without.erase(name);
    // Dropping the opening brace lets the new key be put in front.
    const std::string others = without.dump().substr(1);
    for (const std::string& value : written) {
      texts.push_back("{\"" + name + "\":" + value + "," + others);
    }
  }
  // The same event laid out as people write it, or wrapped oddly.
  texts.push_back(LIVE_EVENT);
  // A three-byte prefix in front of an otherwise valid body.
  texts.push_back(std::string("\xEF\xBB\xBF") + body);
  texts.push_back("\r\n\t " + body + " \n");
  // A trailing comma before the closing brace.
  texts.push_back(body.substr(0, body.size() - 1) + ",}");
  texts.push_back("{\"i\\u0064\":\"1:1\"," + rest);
  texts.push_back("{\"\\u0069d\":\"1:1\"," + json::parse(LIVE_EVENT).dump().substr(1));
  // An empty object and an empty text close the list: missing fields and no JSON at all.
  texts.push_back("{}");
  texts.push_back("");
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(eventStraight(text), eventThroughTree(text));
  }
  // The untouched body must read without error, so the agreement above is not just two readers
  // failing alike.
  EXPECT_EQ(eventStraight(body).rfind("error", 0), std::string::npos);
}

TEST(Records, AnEventBrokenAtAnyByteReadsAsThroughATree) {
  // Every byte of an event cut off there, or replaced by a byte that changes
  // what follows it: both readers agree on each.
  const std::string body = json::parse(LIVE_EVENT).dump();
  // Bytes that change what follows: quote, backslash, brackets, comma, colon, minus, zero, e, dot,
  // space and three bytes outside printable ASCII, sixteen in all.
  const std::string replacements = "\"\\{}[],:-0e. \x80\xC3\x01";
  // For each position: the prefix cut off there plus one text per replacement byte, so 17 texts
  // per position.
  for (std::size_t at = 0; at < body.size(); ++at) {
    std::vector<std::string> texts = {body.substr(0, at)};
    for (const char c : replacements) {
      std::string changed = body;
      changed[at] = c;
      texts.push_back(std::move(changed));
    }
    for (const std::string& text : texts) {
      SCOPED_TRACE(text);
      // ASSERT stops at the first disagreement, so one fault does not flood the output across
      // every later position.
      ASSERT_EQ(eventStraight(text), eventThroughTree(text));
    }
  }
}

TEST(Records, WrongShapeIsAProtocolErrorNamingTheField) {
  struct Case {
    void (*parse)(std::string_view);
    const char* base;
    const char* pointer;
    const char* value;  // JSON text put at the pointer; nullptr removes the field
    std::string field;
  };
  // Each row edits one body and names the path the error must report: dotted member names, [n] for
  // list positions and quoted keys for map entries. Refused here are negative counts, fractions,
  // exponents, numbers past range, strings for numbers and numbers for strings, unknown words in
  // closed sets, zero positions and ranks, nulls in non-nullable fields, and missing required
  // fields.
  const std::vector<Case> cases = {
      {parseAs<Ref>, REF, "/epoch", "-1", "epoch"},
      {parseAs<Ref>, REF, "/seq", "\"41\"", "seq"},
      {parseAs<Ref>, REF, "/seq", "41.5", "seq"},
      {parseAs<Ref>, REF, "/epoch", "1e3", "epoch"},
      {parseAs<Ref>, REF, "/epoch", "18446744073709551615", "epoch"},
      {parseAs<Ref>, REF, "/seq", "true", "seq"},
      {parseAs<Ref>, REF, "/seq", nullptr, "seq"},
      {parseAs<Station>, STATION, "/seat_position", "0", "seat_position"},
      {parseAs<Station>, STATION, "/seat_kind", "\"Plus\"", "seat_kind"},
      {parseAs<Station>, STATION, "/table", "null", "table"},
      {parseAs<Station>, STATION, "/table", "9223372036854775808", "table"},
      {parseAs<Keepalive>, KEEPALIVE, "/id", "241", "id"},
      {parseAs<Keepalive>, KEEPALIVE, "/epoch", "-2", "epoch"},
      {parseAs<Snapshot>, SNAPSHOT, "/performances/1/entry", nullptr, "performances[1].entry"},
      {parseAs<CommandEnvelope>, COMMAND_ENVELOPE, "/data", nullptr, "data"},
      {parseAs<CommandResult>, COMMAND_RESULT, "/events", "\"2:43\"", "events"},
      {parseAs<CommandResult>, COMMAND_RESULT, "/events/1", "43", "events[1]"},
      {parseAs<CommandResult>, COMMAND_RESULT, "/duplicate", "\"false\"", "duplicate"},
      {parseAs<CommandResult>, COMMAND_RESULT, "/duplicate", "0", "duplicate"},
      {parseAs<Refusal>, "{}", "/code", "409", "code"},
      {parseAs<PairResult>, PAIR_RESULT, "/kind", "\"tablet\"", "kind"},
      {parseAs<PairResult>, PAIR_RESULT, "/token", nullptr, "token"},
      {parseAs<Me>, ME, "/roles", nullptr, "roles"},
      {parseAs<Me>, ME, "/roles/0/station/seat_kind", "\"judge\"", "roles[0].station.seat_kind"},
      {parseAs<Me>, ME, "/competition/status", nullptr, "competition.status"},
      {parseAs<LiveEvent>, LIVE_EVENT, "/actor", "\"system\"", "actor"},
      {parseAs<LiveEvent>, LIVE_EVENT, "/data", nullptr, "data"},
      {parseAs<FlowView>, FLOW, "/advancer", "\"it\"", "advancer"},
      {parseAs<FlowView>, FLOW, "/done", "1", "done"},
      {parseAs<FlowView>, FLOW, "/next/0/lane", "1.5", "next[0].lane"},
      {parseAs<FlowView>, FLOW, "/next/0/blocked", "\"lunch\"", "next[0].blocked"},
      {parseAs<FlowView>, FLOW, "/next/0/ready", nullptr, "next[0].ready"},
      {parseAs<FlowView>, FLOW, "/next/0/waiting_on/0/kind", "\"side\"",
       "next[0].waiting_on[0].kind"},
      {parseAs<FlowView>, FLOW, "/last/0/waiting_on", nullptr, "last[0].waiting_on"},
      {parseAs<FlowView>, FLOW, "/panels/0/open_category", nullptr, "panels[0].open_category"},
      {parseAs<FlowView>, FLOW, "/panels/1/current", nullptr, "panels[1].current"},
      {parseAs<FlowView>, FLOW, "/panels/0/current/entry", "7", "panels[0].current.entry"},
      {parseAs<FlowView>, FLOW, "/panels/0/remaining", "-1", "panels[0].remaining"},
      {parseAs<FlowView>, FLOW, "/panels/0/places/0/online", nullptr, "panels[0].places[0].online"},
      {parseAs<FlowView>, FLOW, "/next_day/start_seconds", "-5", "next_day.start_seconds"},
      {parseAs<FlowView>, FLOW, "/lineup", "[]", "lineup"},
      {parseAs<FlowView>, FLOW, "/lineup/c1/1/panel", nullptr, "lineup[\"c1\"][1].panel"},
      {parseAs<FlowView>, FLOW, "/categories/c1", "5", "categories[\"c1\"]"},
      {parseAs<FlowView>, FLOW, "/entries/e1/number", "\"7\"", "entries[\"e1\"].number"},
      {parseAs<FlowView>, FLOW, "/entries/e1/checkin", "\"late\"", "entries[\"e1\"].checkin"},
      {parseAs<SeatView>, SEAT, "/station", nullptr, "station"},
      {parseAs<SeatView>, SEAT, "/panel", nullptr, "panel"},
      {parseAs<SeatView>, SEAT, "/category", nullptr, "category"},
      {parseAs<SeatView>, SEAT, "/panel_name", "null", "panel_name"},
      {parseAs<SeatView>, SEAT, "/entries/0/current", nullptr, "entries[0].current"},
      {parseAs<SeatView>, SEAT, "/entries/0/score/areas/a2", "\"7\"",
       "entries[0].score.areas[\"a2\"]"},
      {parseAs<SeatView>, SEAT, "/entries/0/tech/deductions/0/count", "-1",
       "entries[0].tech.deductions[0].count"},
      {parseAs<SeatView>, SEAT, "/entries/0/off_areas", "\"a2\"", "entries[0].off_areas"},
      {parseAs<SeatView>, SEAT, "/items/0/unit", "\"minute\"", "items[0].unit"},
      {parseAs<SeatView>, SEAT, "/items/0/quick_count", nullptr, "items[0].quick_count"},
      {parseAs<SeatView>, SEAT, "/areas/0/step_cp", "\"50\"", "areas[0].step_cp"},
      {parseAs<ResultsView>, RESULTS, "/categories/0/rows/0/plus/1", "\"x\"",
       "categories[0].rows[0].plus[1]"},
      {parseAs<ResultsView>, RESULTS, "/categories/0/rows/1/result_cp", nullptr,
       "categories[0].rows[1].result_cp"},
      {parseAs<ResultsView>, RESULTS, "/categories/0/rows/1/deductions_cp", nullptr,
       "categories[0].rows[1].deductions_cp"},
      {parseAs<ResultsView>, RESULTS, "/categories/0/rows/0/rank", "0",
       "categories[0].rows[0].rank"},
      {parseAs<ResultsView>, RESULTS, "/categories/0/status", "\"final\"", "categories[0].status"},
      {parseAs<ResultsView>, RESULTS, "/categories/0/formula", "\"median\"",
       "categories[0].formula"},
      {parseAs<ResultsView>, RESULTS, "/categories/0/version", "-1", "categories[0].version"},
      {parseAs<CheckInView>, CHECKIN, "/day", "null", "day"},
      {parseAs<CheckInView>, CHECKIN, "/teams/0/people/0/status", "\"away\"",
       "teams[0].people[0].status"},
      {parseAs<CheckInView>, CHECKIN, "/teams/0/no_show", "-1", "teams[0].no_show"},
      {parseAs<CheckInView>, CHECKIN, "/entries/e1/group", "\"lost\"", "entries[\"e1\"].group"},
      {parseAs<CheckInView>, CHECKIN, "/entries/e2/problem", "\"other\"",
       "entries[\"e2\"].problem"},
      {parseAs<CheckInView>, CHECKIN, "/entries/e2/pending", "-3", "entries[\"e2\"].pending"},
      {parseAs<ItView>, IT, "/state/epoch", "-2", "state.epoch"},
      {parseAs<ItView>, IT, "/devices/0/online", nullptr, "devices[0].online"},
      {parseAs<ItView>, IT, "/devices/0/station/seat_position", "-1",
       "devices[0].station.seat_position"},
      {parseAs<ItView>, IT, "/fleet/0/elsewhere/0/label", nullptr, "fleet[0].elsewhere[0].label"},
      {parseAs<ItEventsPage>, EVENTS, "/before", "-1", "before"},
      {parseAs<ItEventsPage>, EVENTS, "/events/1/chain_ok", nullptr, "events[1].chain_ok"},
      {parseAs<ItEventsPage>, EVENTS, "/events/0/prev_hash", nullptr, "events[0].prev_hash"},
  };
  for (const auto& c : cases) {
    json body = json::parse(c.base);
    // The pointer both finds the spot to change and, for removal, gives the parent and last token.
    const json::json_pointer at(c.pointer);
    if (c.value == nullptr) {
      // The last token is erased as a key, so every removal in the table has an object parent.
      body[at.parent_pointer()].erase(at.back());
    } else {
      body[at] = json::parse(c.value);
    }
    const std::string text = body.dump();
    try {
      c.parse(text);
      // Reaching here means the bad body was accepted.
      ADD_FAILURE() << c.pointer << " read without error: " << text;
    } catch (const ProtocolError& e) {
      // field() must give the exact path, and the message text must contain it too.
      EXPECT_EQ(e.field(), c.field) << c.pointer << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
    }
  }
}

// Text that is not an object, is cut off or has bad syntax fails with an empty field, since no
// member was being read.
TEST(Records, ABodyThatIsNoObjectIsAProtocolError) {
  for (const std::string text : {"", "{", "[]", "null", "42", "\"flow\"", "{\"advancer\":}"}) {
    try {
      (void)parseBody<FlowView>(text);
      ADD_FAILURE() << "read without error: " << text;
    } catch (const ProtocolError& e) {
      EXPECT_EQ(e.field(), "") << text << ": " << e.what();
    }
  }
}

TEST(Records, JsonNestedDeeperThanAnyRecordIsRefusedBeforeItIsParsed) {
  // arrays(2) gives "[[]]": two levels.
  auto arrays = [](int levels) {
    return std::string(static_cast<std::size_t>(levels), '[') +
           std::string(static_cast<std::size_t>(levels), ']');
  };
  // objects(2) gives {"a":{"a":0}}: two levels.
  auto objects = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "{\"a\":";
    return text + "0" + std::string(static_cast<std::size_t>(levels), '}');
  };
  struct Case {
    const char* name;
    std::string text;
    bool within;
  };
  // The limit is 64 levels, for arrays and objects alike. Brackets inside a string do not count,
  // and an escaped quote does not end the string; an escaped backslash lets the next quote end it,
  // so ["\\", followed by 64 arrays reaches 65 levels. An unfinished string stays within, since
  // nothing after its quote counts.
  const std::vector<Case> cases = {
      {"64 arrays", arrays(64), true},
      {"65 arrays", arrays(65), false},
      {"64 objects", objects(64), true},
      {"65 objects", objects(65), false},
      {"brackets inside a text", "[\"" + std::string(1000, '[') + "\"]", true},
      {"after an escaped quote, still inside the text", "[\"\\\"" + std::string(1000, '{') + "\"]",
       true},
      {"after an escaped backslash, outside the text", "[\"\\\\\"," + arrays(64) + "]", false},
      {"4 MiB of [", std::string(4 << 20, '['), false},
      {"an unfinished text", "\"" + std::string(100, '['), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // jsonDepthWithin is a scan of raw text, done before any parsing.
    EXPECT_EQ(jsonDepthWithin(c.text), c.within);
    // Only texts past the limit go on to check that each reader refuses them.
    if (c.within) continue;
    try {
      (void)parseJsonText(c.text);
      ADD_FAILURE() << "parsed";
    } catch (const ProtocolError& e) {
      // The depth error says so in its message, telling it apart from a syntax error.
      EXPECT_NE(std::string(e.what()).find("deeper than 64"), std::string::npos) << e.what();
    }
    EXPECT_THROW((void)parseBody<ItEventsPage>(c.text), ProtocolError);
    // parseRefusal and parsePairingQr turn a too-deep text into none instead of throwing.
    EXPECT_EQ(parseRefusal(c.text), std::nullopt);
    EXPECT_EQ(parsePairingQr(c.text), std::nullopt);
  }

  // The limit counts the whole body: an event's data may nest 63 levels.
  json event =
      json::parse(R"({"id":"1:1","epoch":1,"seq":1,"type":"t","command_id":"c",)"
                  R"("command_type":"t","actor":{"kind":"system"},"at":"x","prev_hash":"0"})");
  // The event object is level 1, so 63 arrays in data make 64 levels and pass, while 64 arrays
  // make 65 and fail.
  event["data"] = json::parse(arrays(63));
  EXPECT_NO_THROW((void)parseBody<LiveEvent>(event.dump()));
  event["data"] = json::parse(arrays(64));
  EXPECT_THROW((void)parseBody<LiveEvent>(event.dump()), ProtocolError);
}

// ---------------------------------------------------------------------------
// Endpoints

TEST(Endpoints, BuildPathsAndKeepEveryIdInsideItsValue) {
  const std::string server = "https://hala.local";
  const std::string base = liveBase(server, "k1");
  struct Case {
    std::string actual;
    std::string expected;
  };
  // Ids, versions and query values are percent-encoded so reserved characters such as slash,
  // question mark, hash, ampersand, equals, plus and space cannot split the path or add
  // parameters. Letters, digits and ~_-. pass through, and non-ASCII letters are encoded byte by
  // byte from UTF-8, as ř becomes %C5%99. meUrl always carries protocol=3, eventsPath always
  // starts with limit=50 and then adds type, device and before in that order, and seatPath or
  // checkinPath without arguments are bare.
  const std::vector<Case> cases = {
      {pairUrl(server), "https://hala.local/api/live/pair"},
      {meUrl(server, "0.3.0"), "https://hala.local/api/live/me?protocol=3&app_version=0.3.0"},
      {meUrl(server, "1.0 beta+1&x=y"),
       "https://hala.local/api/live/me?protocol=3&app_version=1.0%20beta%2B1%26x%3Dy"},
      {base, "https://hala.local/api/live/k1"},
      {liveBase("http://localhost:8080", "k/1?x#y"),
       "http://localhost:8080/api/live/k%2F1%3Fx%23y"},
      {liveUrl(base, snapshotPath()), "https://hala.local/api/live/k1/snapshot"},
      {liveUrl(base, streamPath()), "https://hala.local/api/live/k1/stream"},
      {liveUrl(base, commandsPath()), "https://hala.local/api/live/k1/commands"},
      {liveUrl(base, flowPath()), "https://hala.local/api/live/k1/flow"},
      {liveUrl(base, resultsPath()), "https://hala.local/api/live/k1/results"},
      {liveUrl(base, itPath()), "https://hala.local/api/live/k1/it"},
      {seatPath(), "seat"},
      {seatPath(Station{2, "tech", 1}, std::nullopt), "seat?table=2&kind=tech&position=1"},
      {seatPath(Station{2, "plus", 3}, "c1"), "seat?table=2&kind=plus&position=3&category=c1"},
      {seatPath(Station{2, "plus", 3}, "c 1&table=9"),
       "seat?table=2&kind=plus&position=3&category=c%201%26table%3D9"},
      {checkinPath(std::nullopt), "checkin"},
      {checkinPath("d1"), "checkin?day=d1"},
      {checkinPath("d#1/2"), "checkin?day=d%231%2F2"},
      {eventsPath({}), "events?limit=50"},
      {eventsPath({.type = "entry.called"}), "events?limit=50&type=entry.called"},
      {eventsPath({.device = "d1"}), "events?limit=50&device=d1"},
      {eventsPath({.before = 71}), "events?limit=50&before=71"},
      {eventsPath({.type = "entry.called", .device = "d1", .before = 71}),
       "events?limit=50&type=entry.called&device=d1&before=71"},
      {eventsPath({.type = "a&before=1", .device = "zař í~_-."}),
       "events?limit=50&type=a%26before%3D1&device=za%C5%99%20%C3%AD~_-."},
      {bearerAuthorization("tok-1"), "Bearer tok-1"},
  };
  for (const auto& c : cases) {
    // Compared one by one so each mismatch shows its own built and expected text.
    EXPECT_EQ(c.actual, c.expected);
  }
}
