#pragma once

// The words of the results: the server ranks and rounds, the device only
// says what it was given. Also which category the results screen opens and
// where it moves after an approval, so the screen itself keeps no rules.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/live/protocol.hpp"
#include "shared/tone.hpp"

namespace velto::judge {

inline const std::map<std::string, std::string, std::less<>> RESULTS_STATUS_LABELS = {
    {"preliminary", "Předběžné"},
    {"awaiting_approval", "Čeká na schválení"},
    {"approved", "Schváleno"},
};
inline const std::map<std::string, shared::Tone, std::less<>> RESULTS_STATUS_TONE = {
    {"preliminary", shared::Tone::Mute},
    {"awaiting_approval", shared::Tone::Warn},
    {"approved", shared::Tone::Ok},
};
// Lucide glyph names.
inline const std::map<std::string, std::string, std::less<>> RESULTS_STATUS_ICON = {
    {"preliminary", "hourglass"},
    {"awaiting_approval", "triangle-alert"},
    {"approved", "circle-check"},
};

// A status chip's word, tone and glyph.
struct StatusSaid {
  std::string word;
  shared::Tone tone;
  std::string icon;
  friend bool operator==(const StatusSaid&, const StatusSaid&) = default;
};

// A status this device does not know (a newer server's) reads as
// preliminary: the look that promises nothing and offers no approval.
StatusSaid resultsStatusSaid(std::string_view status);

// A result on the category's unit: "−" (U+2212) for a negative value, then as
// many decimals as the unit has (1234 on 10 is "12,3", −805 on 10 "−8,1").
std::string formatResult(std::int64_t cp, std::int64_t unitCp);

// The wanted category while it is listed; else the first awaiting approval;
// else the first; none for an empty list.
std::optional<std::string> pickCategory(const std::vector<shared::ResultsCategory>& categories,
                                        const std::optional<std::string>& wanted);

// Where the screen goes once an approval reads back: the next category after
// it that awaits approval, else the approved one itself.
std::string afterApproval(const std::vector<shared::ResultsCategory>& categories,
                          const std::string& approved);

// "Verze {version}" with " · změněno po schválení" when changed; none for a
// category never approved.
std::optional<std::string> versionLine(const shared::ResultsCategory& category);

// "{n} start", "{n} starty", "{n} startů"; empty for 0, where the header says
// nothing rather than "0 startů".
std::string startsCount(std::int64_t n);

// "Kategorie · {count}", with " · ke schválení {waiting}" while some wait.
std::string categoriesHeading(const std::vector<shared::ResultsCategory>& categories);

// The detail's line under the name: the version, the panels of its rows (each
// once, in order of first appearance) and the number of starts.
std::string detailLine(const shared::ResultsCategory& category, const shared::ResultsView& view);

// The warn banner of a category changed since its approval, or none.
std::optional<std::string> changedBanner(const shared::ResultsCategory& category);

// The text beside a category that cannot be approved yet, or none.
std::optional<std::string> approvalWaitText(const shared::ResultsCategory& category);

// The cells of one row of the table, already in the words the screen draws.
struct ResultCells {
  std::string place;                      // "–" for DNF, "{rank}." ranked, else empty
  bool tiedWithAbove = false;             // drawn in the quieter ink
  std::string bib;                        // "č. {number}", empty without a name
  std::string title;                      // "Start" without a name
  std::string team;                       // empty unless it differs from the title
  bool dnf = false;                       // one cell "Nedokončeno (DNF)" over the marks
  std::vector<std::string> plus;          // one per plus seat, empty while not scored
  std::optional<std::string> deductions;  // none without technical seats
  std::string result;                     // "Nehodnoceno" while not judged; empty for DNF
  bool judged = false;                    // result_cp present
  friend bool operator==(const ResultCells&, const ResultCells&) = default;
};

std::vector<ResultCells> resultCells(const shared::ResultsCategory& category,
                                     const shared::ResultsView& view);

// Which category the screen shows and which approval it waits to read back.
struct ResultsPick {
  std::optional<std::string> wanted;
  std::optional<std::string> approved;
  friend bool operator==(const ResultsPick&, const ResultsPick&) = default;
};

// A tap on a category, or "Zpět na kategorie" (none).
ResultsPick tapCategory(const std::optional<std::string>& category);
// "Schválit výsledky": stay on the category until it reads approved.
ResultsPick approveCategory(const std::string& category);
// A new read: once the approved category reads "approved", move on.
ResultsPick afterRead(const ResultsPick& pick,
                      const std::vector<shared::ResultsCategory>& categories);
// A refusal that newly stands: a refused approval is forgotten, so a later
// approval by somebody else does not move this screen.
ResultsPick afterRefusal(const ResultsPick& pick, std::string_view refusedCommandType);

}  // namespace velto::judge
