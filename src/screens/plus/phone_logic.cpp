/*
 * Holds the plain rules behind the plus judge's phone flow, with no widgets. The step buttons come
 * from an area's step size, and `stepped` turns the typed text plus a step into new text within
 * the area's range. `openingStep`, `defaultEntry` and `nextLabel` decide where the flow begins and
 * how it moves on. The remaining functions build the Czech words shown for a start's state, a
 * value and the review line.
 */
#include "screens/plus/phone_logic.hpp"

#include <algorithm>

#include "judge/points.hpp"
#include "judge/progress.hpp"
#include "screens/plus/plus_logic.hpp"

namespace velto::screens::plus {

// A step_cp that is not positive falls back to 10. The large step is 100 when the small one
// divides 100 and is below it, and 5 × small otherwise. Examples: 25 gives ±25 and ±100, 30 gives
// ±30 and ±150, and 100 gives ±100 and ±500.
std::array<std::int64_t, 4> areaSteps(const shared::ScoringArea& area) {
  const std::int64_t small = area.step_cp > 0 ? area.step_cp : 10;
  const std::int64_t large = (small < 100 && 100 % small == 0) ? 100 : 5 * small;
  return {-large, -small, small, large};
}

std::string stepLabel(std::int64_t cp) {
  // Negative steps use the U+2212 minus sign, and the size is formatted from the absolute value.
  return (cp < 0 ? "\u2212" : "+") + judge::formatPoints(cp < 0 ? -cp : cp);
}

std::optional<std::string> stepped(std::string_view text, std::int64_t step,
                                   const shared::ScoringArea& area) {
  std::string_view read = text;
  // Text that judge::unfinished flags loses its trailing spaces and tabs and then one more
  // character before it is parsed.
  if (judge::unfinished(read)) {
    while (!read.empty() && (read.back() == ' ' || read.back() == '\t')) read.remove_suffix(1);
    read.remove_suffix(1);
  }
  const auto now = judge::parsePoints(read);
  // Empty or unreadable text counts as 0. A step from it therefore always returns text, even when
  // the result is 0.
  const std::int64_t from = now.value_or(0);
  // The result is clamped to the area's range. With a maximum of 1000, 950 plus 100 gives 1000.
  // From 1000, the same step gives 1000 again, which equals the value now, so there is no result.
  const std::int64_t to = std::clamp<std::int64_t>(from + step, 0, area.max_points_cp);
  if (now && to == *now) return std::nullopt;
  return judge::formatPoints(to);
}

bool canStep(std::string_view text, std::int64_t step, const shared::ScoringArea& area) {
  return stepped(text, step, area).has_value();
}

PhoneStep openingStep(const shared::SeatView& view,
                      const std::map<std::string, std::string>& typed) {
  for (std::size_t i = 0; i < view.areas.size(); ++i) {
    const auto it = typed.find(view.areas[i].id);
    // A missing entry and an empty text both count as not yet typed.
    if (it == typed.end() || it->second.empty()) return PhoneStep::areaStep(i);
  }
  return PhoneStep::reviewStep();
}

std::optional<std::string> defaultEntry(const shared::SeatView& view) {
  // A start marked current wins. Otherwise the search runs from the back to find the latest called
  // start that is not DNF.
  for (const auto& e : view.entries)
    if (e.current) return e.entry;
  for (auto it = view.entries.rbegin(); it != view.entries.rend(); ++it)
    if (called(*it) && !it->dnf.value_or(false)) return it->entry;
  if (!view.entries.empty()) return view.entries.front().entry;
  return std::nullopt;
}

std::string nextLabel(const shared::SeatView& view, std::size_t area) {
  if (area + 1 >= view.areas.size()) return "Zkontrolovat";
  return "Další: " + view.areas[area + 1].name;
}

// The order of the checks matters: DNF beats every other state, and an uncalled start beats
// sending. A stored score reads as sent only while nothing was changed from it.
judging::EntryState plusEntryState(const shared::SeatEntry& entry, PlusEntryFacts facts) {
  using shared::Tone;
  if (entry.dnf.value_or(false)) return {Tone::Mute, "flag", "Nedokončeno (DNF)"};
  if (!called(entry))
    return {Tone::Mute, entry.set_aside.value_or(false) ? "pause-circle" : "lock", idleWord(entry)};
  if (facts.sending) return {Tone::Info, "send", "Odesílá se"};
  if (entry.score && !facts.changed)
    return {Tone::Ok, "circle-check", "Odesláno " + judge::clockTime(entry.score->submitted_at_ms)};
  if (entry.score) return {Tone::Warn, "pencil", "Změněno, neodesláno"};
  return {Tone::Info, "hourglass", entry.current ? "Na ploše" : "Čeká na hodnocení"};
}

std::string valueName(std::string_view area, std::string_view text) {
  return std::string(area) + ": " + (text.empty() ? std::string("bez hodnoty") : std::string(text));
}

// Failure comes first, then lock, then a clean send, then missing areas. Only after those does
// `scored` choose the wording.
std::string reviewLine(const ReviewFacts& facts) {
  if (facts.failed) return "Neuloženo; zkuste to znovu.";
  if (facts.locked) return "Kategorie je za toto místo potvrzená.";
  if (facts.clean)
    return "Odesláno " + judge::clockTime(facts.submittedAtMs) +
           "; po změně hodnoty odešlete opravu.";
  if (!facts.missing.empty()) {
    std::string names;
    // The names are joined with ", " in the order given.
    for (const auto& n : facts.missing) names += (names.empty() ? "" : ", ") + n;
    return "Doplňte: " + names + ".";
  }
  return facts.scored ? "Odešle se oprava hodnocení." : "Odešle se celé hodnocení startu.";
}

std::string reviewSendLabel(const shared::SeatView& view, const std::string& entry, bool scored) {
  const auto name = view.names.find(entry);
  // A start missing from the name map shows as "?".
  const std::string number =
      name == view.names.end() ? std::string("?") : std::to_string(name->second.number);
  return (scored ? "Odeslat opravu č. " : "Odeslat č. ") + number;
}

}  // namespace velto::screens::plus
