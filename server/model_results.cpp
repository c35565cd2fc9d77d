// Results: each start's result by the category's formula, ranks, the
// category's status and fingerprint, and the head judge's approval.

#include <algorithm>

#include "crypto.hpp"
#include "model.hpp"
#include "model_util.hpp"

namespace velto::server {

namespace {

using nlohmann::json;

// num / den rounded half up (a tie goes to the larger value), for any sign
// of num and a positive den.
std::int64_t roundHalfUp(std::int64_t num, std::int64_t den) {
  // Computes floor(num/den + 1/2) as floor((2num + den) / 2den): 5/2 gives 12/4 = 3.
  const std::int64_t twice = 2 * num + den;
  const std::int64_t q = twice / (2 * den);
  // C++ division truncates toward zero, so an inexact negative quotient is lowered by one: -3/4
  // gives twice -2, q 0, result -1; -5/2 gives -8/4 = -2 exactly.
  return (twice % (2 * den) != 0 && twice < 0) ? q - 1 : q;
}

}  // namespace

// Builds the result table of one category from stored scores and sheets; scratched starts are left
// out entirely.
shared::ResultsCategory Model::resultsOf(const std::string& id) const {
  const CategoryInfo& c = category(id);
  shared::ResultsCategory rc;
  rc.category = c.id;
  rc.name = c.name;
  rc.formula = c.formula;
  rc.unit_cp = c.unitCp;
  rc.plus_judges = c.plusJudges;
  rc.tech_judges = c.techJudges;

  std::vector<shared::ResultRow> judged, waiting, dnf;
  bool allConfirmed = true;
  std::set<std::string> panelsOf;
  for (const auto& e : entries_) {
    if (e.category != id || state(e.id).scratched) continue;
    // Panels with an unscratched start of this category decide below whether the category is
    // confirmed.
    panelsOf.insert(e.panel);
    shared::ResultRow row;
    row.entry = e.id;
    row.panel = e.panel;
    std::int64_t plusSum = 0;
    bool complete = true;
    auto scores = scores_.find(e.id);
    // Each plus seat from 1 to plusJudges adds its total; a missing one leaves null in the row and
    // marks it incomplete.
    for (std::int64_t position = 1; position <= c.plusJudges; ++position) {
      std::optional<std::int64_t> total;
      if (scores != scores_.end()) {
        if (auto s = scores->second.find(position); s != scores->second.end()) {
          total = s->second.totalCp;
        }
      }
      if (total) {
        plusSum += *total;
      } else {
        complete = false;
      }
      row.plus.push_back(total);
    }
    // Several technical seats: their confirmed totals are averaged, to the
    // centipoint, half up.
    std::int64_t deductionSum = 0;
    bool deductionsDone = true;
    auto sheets = sheets_.find(e.id);
    // An unconfirmed or missing technical sheet leaves deductions unset; 125 over two seats gives
    // 62.5, rounded to 63.
    for (std::int64_t position = 1; position <= c.techJudges; ++position) {
      bool confirmed = false;
      if (sheets != sheets_.end()) {
        if (auto s = sheets->second.find(position);
            s != sheets->second.end() && s->second.confirmed) {
          confirmed = true;
          deductionSum += s->second.totalCp;
        }
      }
      deductionsDone = deductionsDone && confirmed;
    }
    if (deductionsDone) {
      // With no technical seats the deductions are zero.
      row.deductions_cp = c.techJudges > 0 ? roundHalfUp(deductionSum, c.techJudges) : 0;
    }
    // A DNF row keeps its scores and deductions but gets no result or rank.
    if (state(e.id).dnf) {
      row.dnf = true;
      dnf.push_back(std::move(row));
      continue;
    }
    if (complete && row.deductions_cp) {
      // The exact result is rounded once, to the category's unit.
      const bool average = c.formula == "average" && c.plusJudges > 0;
      const std::int64_t n = average ? c.plusJudges : 1;
      // Multiplying deductions by n lets the single division round once: average of 800, 810 and
      // 805 with 20 deducted and unit 10 gives 2355, roundHalfUp(2355, 30) = 79, result 790.
      const std::int64_t exactTimesN = plusSum - *row.deductions_cp * n;
      row.result_cp = roundHalfUp(exactTimesN, n * c.unitCp) * c.unitCp;
      judged.push_back(std::move(row));
    } else {
      waiting.push_back(std::move(row));
    }
  }
  // Best result first; the stable sort keeps entries_ order among equal results.
  std::stable_sort(judged.begin(), judged.end(),
                   [](const auto& a, const auto& b) { return *a.result_cp > *b.result_cp; });
  for (std::size_t i = 0; i < judged.size(); ++i) {
    // Equal results share a rank and the next rank skips: 900, 900, 850 rank 1, 1, 3.
    judged[i].rank = (i > 0 && judged[i].result_cp == judged[i - 1].result_cp)
                         ? judged[i - 1].rank
                         : static_cast<std::int64_t>(i + 1);
  }
  // Rows go judged, then waiting, then DNF.
  for (auto* part : {&judged, &waiting, &dnf}) {
    for (auto& row : *part) rc.rows.push_back(std::move(row));
  }
  for (const auto& p : panelsOf) {
    if (!unconfirmedSeats(p, id).empty()) allConfirmed = false;
  }
  // The fingerprint covers exactly what the head judge sees of each row.
  const auto value = [](const std::optional<std::int64_t>& v) { return v ? json(*v) : json(); };
  // nlohmann::json sorts object keys, so the same rows always dump to the same text and hash.
  json seen = {{"category", id}, {"rows", json::array()}};
  for (const auto& row : rc.rows) {
    json plus = json::array();
    for (const auto& p : row.plus) plus.push_back(value(p));
    seen["rows"].push_back({{"entry", row.entry},
                            {"plus", std::move(plus)},
                            {"deductions_cp", value(row.deductions_cp)},
                            {"result_cp", value(row.result_cp)},
                            {"rank", value(row.rank)},
                            {"dnf", row.dnf.value_or(false)}});
  }
  rc.hash = sha256Hex(seen.dump());
  auto approval = approvals_.find(id);
  // changed is true when the rows differ from what was last approved.
  if (approval != approvals_.end()) {
    rc.version = approval->second.version;
    rc.changed = approval->second.hash != rc.hash;
  }
  // A category with no panel (no unscratched start) stays preliminary; once confirmed, it is
  // approved only while the hash still matches the approval.
  if (!allConfirmed || panelsOf.empty()) {
    rc.status = "preliminary";
  } else if (approval != approvals_.end() && !rc.changed) {
    rc.status = "approved";
  } else {
    rc.status = "awaiting_approval";
  }
  return rc;
}

// Categories appear in running order of their first called start; entry and panel names are
// collected only for rows shown.
shared::ResultsView Model::resultsView() const {
  shared::ResultsView v;
  // Categories in running order, once a start of theirs has been called.
  std::vector<std::string> order;
  for (const auto& e : entries_) {
    if (called(e.id) && std::find(order.begin(), order.end(), e.category) == order.end()) {
      order.push_back(e.category);
    }
  }
  for (const auto& id : order) {
    auto rc = resultsOf(id);
    for (const auto& row : rc.rows) {
      const EntryInfo& e = *entry(row.entry);
      v.entries[e.id] = shared::EntryName{e.number, e.title, teamName(e.team)};
      if (const PanelInfo* p = panel(e.panel)) v.panels[p->id] = p->name;
    }
    v.categories.push_back(std::move(rc));
  }
  return v;
}

// Approval needs the head judge, a known category that is not preliminary, and the hash the judge
// saw matching the current one.
std::vector<Draft> Model::decideResults(const Actor& actor, const json& data) const {
  const std::string c = cmd::text(data, "category");
  const std::string hash = cmd::text(data, "hash");
  if (actor.function != "head_judge") {
    throw Rejected("not_allowed", "Výsledky schvaluje předseda poroty.");
  }
  if (!categories_.count(c))
    throw Rejected("unknown_category",
                   "Taková kategorie v soutěži není. Obnovte pohled a zkuste to znovu.");
  const auto rc = resultsOf(c);
  if (rc.status == "preliminary") {
    throw Rejected("not_confirmed",
                   "Výsledky jsou předběžné. Schválit půjde, až celá porota kategorii potvrdí.");
  }
  // The hash is checked before the approved status, so a stale view gets results_changed even on
  // approved results.
  if (hash != rc.hash) {
    throw Rejected("results_changed",
                   "Výsledky se mezitím změnily. Prohlédněte si je znovu a pak je schvalte.");
  }
  if (rc.status == "approved") {
    throw Rejected("already_approved", "Tyto výsledky už jsou schválené.");
  }
  // Each approval stores the seen hash and raises the version by one.
  return {{"category.results_approved",
           {{"category", c}, {"hash", hash}, {"version", rc.version + 1}}}};
}

}  // namespace velto::server
