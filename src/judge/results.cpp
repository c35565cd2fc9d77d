/*
 * Turns the server's results view into what the results screen shows: status labels, the category
 * to open, version and heading lines, banners, and one row of cells per result row. Category
 * choice runs through ResultsPick, which holds the wanted category plus the one whose approval is
 * pending. Tapping or approving sets the pick; afterRead moves on once a read shows the approval
 * applied; afterRefusal drops the pending approval when the server refuses it.
 */
#include "judge/results.hpp"

#include <algorithm>

#include "judge/points.hpp"

namespace velto::judge {

namespace {

constexpr std::string_view MINUS = "\u2212";

const shared::ResultsCategory* find(const std::vector<shared::ResultsCategory>& categories,
                                    const std::string& id) {
  for (const auto& category : categories) {
    if (category.category == id) return &category;
  }
  return nullptr;
}

bool awaiting(const shared::ResultsCategory& category) {
  return category.status == "awaiting_approval";
}

}  // namespace

StatusSaid resultsStatusSaid(std::string_view status) {
  // Any status without a label reads as preliminary; the label, tone and icon are looked up by
  // that same key.
  if (!RESULTS_STATUS_LABELS.contains(status)) status = "preliminary";
  return {RESULTS_STATUS_LABELS.find(status)->second, RESULTS_STATUS_TONE.find(status)->second,
          RESULTS_STATUS_ICON.find(status)->second};
}

std::string formatResult(std::int64_t cp, std::int64_t unitCp) {
  // The sign is written separately and the magnitude formatted wide, so even the lowest int64
  // prints. For example, -837 on a step of 50 reads "−8,4".
  if (cp < 0) return std::string(MINUS) + formatAverageMagnitude(cp, unitCp);
  return formatAverage(cp, unitCp);
}

std::optional<std::string> pickCategory(const std::vector<shared::ResultsCategory>& categories,
                                        const std::optional<std::string>& wanted) {
  // A wanted category still in the list wins. Otherwise the first one awaiting approval is chosen,
  // then the first of all; an empty list gives none.
  if (wanted && find(categories, *wanted)) return wanted;
  for (const auto& category : categories) {
    if (awaiting(category)) return category.category;
  }
  if (categories.empty()) return std::nullopt;
  return categories.front().category;
}

std::string afterApproval(const std::vector<shared::ResultsCategory>& categories,
                          const std::string& approved) {
  bool after = false;
  for (const auto& category : categories) {
    // Only categories after the approved one in list order are considered. With none awaiting
    // there, the approved one stays shown.
    if (after && awaiting(category)) return category.category;
    if (category.category == approved) after = true;
  }
  return approved;
}

std::optional<std::string> versionLine(const shared::ResultsCategory& category) {
  if (category.version <= 0) return std::nullopt;
  std::string line = "Verze " + std::to_string(category.version);
  if (category.changed) line += " · změněno po schválení";
  return line;
}

std::string startsCount(std::int64_t n) {
  if (n == 0) return "";
  if (n == 1) return "1 start";
  // Czech plural forms: 1 start, 2 to 4 starty, and 5 and up startů. 0 gives the empty text, which
  // detailLine then skips.
  if (n >= 2 && n <= 4) return std::to_string(n) + " starty";
  return std::to_string(n) + " startů";
}

std::string categoriesHeading(const std::vector<shared::ResultsCategory>& categories) {
  const auto waiting = std::count_if(categories.begin(), categories.end(), awaiting);
  std::string heading = "Kategorie · " + std::to_string(categories.size());
  if (waiting > 0) heading += " · ke schválení " + std::to_string(waiting);
  return heading;
}

std::string detailLine(const shared::ResultsCategory& category, const shared::ResultsView& view) {
  std::vector<std::string> panels;
  for (const auto& row : category.rows) {
    const auto name = view.panels.find(row.panel);
    if (name == view.panels.end() || name->second.empty()) continue;
    // Each panel name appears once, in the order its first row brings it.
    if (std::find(panels.begin(), panels.end(), name->second) == panels.end()) {
      panels.push_back(name->second);
    }
  }
  std::string panelText;
  for (const auto& panel : panels) {
    if (!panelText.empty()) panelText += ", ";
    panelText += panel;
  }
  std::string line;
  for (const std::string& part :
       {category.version > 0 ? "Verze " + std::to_string(category.version) : std::string(),
        panelText, startsCount(static_cast<std::int64_t>(category.rows.size()))}) {
    // Empty parts are skipped: version 2, one panel P and 3 rows give "Verze 2 · P · 3 starty".
    if (part.empty()) continue;
    if (!line.empty()) line += " · ";
    line += part;
  }
  return line;
}

std::optional<std::string> changedBanner(const shared::ResultsCategory& category) {
  if (!category.changed) return std::nullopt;
  return "Výsledky se po schválení verze " + std::to_string(category.version) +
         " změnily; schvalte je znovu.";
}

std::optional<std::string> approvalWaitText(const shared::ResultsCategory& category) {
  if (category.status != "preliminary") return std::nullopt;
  return std::string("Schválit půjde, až celá porota kategorii potvrdí.");
}

std::vector<ResultCells> resultCells(const shared::ResultsCategory& category,
                                     const shared::ResultsView& view) {
  std::vector<ResultCells> cells;
  cells.reserve(category.rows.size());
  const shared::ResultRow* above = nullptr;
  for (const auto& row : category.rows) {
    ResultCells c;
    c.dnf = row.dnf.value_or(false);
    if (c.dnf) {
      c.place = "\u2013";
    } else if (row.rank) {
      c.place = std::to_string(*row.rank) + ".";
      // Marked as tied only when the row directly above shares the rank and is not DNF.
      c.tiedWithAbove = above && above->rank == row.rank && !above->dnf.value_or(false);
    }
    const auto name = view.entries.find(row.entry);
    if (name != view.entries.end()) {
      c.bib = std::to_string(name->second.number);
      c.title = name->second.title;
      if (!name->second.team.empty() && name->second.team != name->second.title) {
        c.team = name->second.team;
      }
    } else {
      c.title = "Start";
    }
    if (!c.dnf) {
      for (std::int64_t n = 0; n < category.plus_judges; ++n) {
        const auto index = static_cast<std::size_t>(n);
        // One cell per plus judge of the category, empty where the row has no score for that
        // judge.
        const bool scored = index < row.plus.size() && row.plus[index].has_value();
        c.plus.push_back(scored ? formatScore(*row.plus[index]) : std::string());
      }
      // Without tech judges the deductions cell is left at its default. With them, a missing value
      // gives empty text and a positive one gets the minus sign.
      if (category.tech_judges > 0) {
        if (!row.deductions_cp) {
          c.deductions = std::string();
        } else {
          c.deductions = (*row.deductions_cp > 0 ? std::string(MINUS) : std::string()) +
                         formatScore(*row.deductions_cp);
        }
      }
      c.judged = row.result_cp.has_value();
      c.result = row.result_cp ? formatResult(*row.result_cp, category.unit_cp) : "Nehodnoceno";
    }
    cells.push_back(std::move(c));
    above = &row;
  }
  return cells;
}

ResultsPick tapCategory(const std::optional<std::string>& category) {
  // A tap clears any pending approval.
  return {category, {}};
}

ResultsPick approveCategory(const std::string& category) {
  return {category, category};
}

ResultsPick afterRead(const ResultsPick& pick,
                      const std::vector<shared::ResultsCategory>& categories) {
  if (!pick.approved) return pick;
  const auto* category = find(categories, *pick.approved);
  // Until a read shows the category approved, the pick keeps waiting on it unchanged.
  if (!category || category->status != "approved") return pick;
  return {afterApproval(categories, *pick.approved), std::nullopt};
}

ResultsPick afterRefusal(const ResultsPick& pick, std::string_view refusedCommandType) {
  // Refusals of other commands leave the pending approval in place.
  if (refusedCommandType != "category.results_approve") return pick;
  return {pick.wanted, std::nullopt};
}

}  // namespace velto::judge
