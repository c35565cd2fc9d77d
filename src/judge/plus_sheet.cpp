/*
 * Holds one category's marks as the plus judge types them, reconciled against the server's seat
 * view. rows_ keeps the typed text per start. On every read, row() decides whether that text still
 * applies by comparing the score time it started from with the view's current one. problems,
 * complete, changed, total and ready all read through row(). command builds the score.submit data
 * from a ready row, and submit records what was sent before awaiting the client, so a later read
 * can tell a correction from a newer score.
 */
#include "judge/plus_sheet.hpp"

#include <utility>

#include "judge/points.hpp"
#include "judge/rank.hpp"
#include "live/holds.hpp"
#include "live/store.hpp"

namespace velto::judge {

namespace {

std::string textOf(const std::map<std::string, std::string>& texts, const std::string& area) {
  const auto it = texts.find(area);
  return it == texts.end() ? std::string() : it->second;
}

std::optional<std::int64_t> storedValue(const shared::SeatEntry& entry, const std::string& area) {
  if (!entry.score) return std::nullopt;
  const auto it = entry.score->areas.find(area);
  if (it == entry.score->areas.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> problemOf(const std::string& text, const shared::ScoringArea& area) {
  // Empty or half-typed text is not reported as a problem; complete() still refuses it.
  if (text.empty() || unfinished(text)) return std::nullopt;
  return pointsProblem(parsePoints(text), area.max_points_cp, area.step_cp);
}

}  // namespace

Row startOf(const shared::SeatView& view, const shared::SeatEntry& entry) {
  Row row;
  for (const auto& area : view.areas) {
    const auto value = storedValue(entry, area.id);
    // A stored 850 starts the cell as "8,5"; an area without a stored value starts empty.
    row.typed[area.id] = value ? formatPoints(*value) : std::string();
  }
  row.from = entry.score ? entry.score->submitted_at_ms : 0;
  return row;
}

std::map<std::string, std::int64_t> sentTotals(const shared::SeatView& view) {
  std::map<std::string, std::int64_t> totals;
  for (const auto& entry : view.entries)
    if (entry.score && !entry.dnf.value_or(false)) totals[entry.entry] = entry.score->total_cp;
  return totals;
}

PlusSheet::PlusSheet(std::shared_ptr<const shared::SeatView> view, std::optional<Acting> acting)
    : view_(std::move(view)), acting_(std::move(acting)) {
  // An empty view replaces a null one so view_ is never null; setView likewise ignores null.
  if (!view_) view_ = std::make_shared<const shared::SeatView>();
}

void PlusSheet::setView(std::shared_ptr<const shared::SeatView> view) {
  if (view) view_ = std::move(view);
}

void PlusSheet::setState(const live::ClientState& state) {
  outbox_ = state.outbox;
}

bool PlusSheet::locked() const {
  // A confirmed category stays editable while the head judge acts for the place.
  return view_->confirmed && !acting_;
}

const shared::SeatEntry* PlusSheet::find(const std::string& entry) const {
  for (const auto& e : view_->entries)
    if (e.entry == entry) return &e;
  return nullptr;
}

std::string PlusSheet::text(const Row& row, const std::string& area) const {
  return textOf(row.typed, area);
}

Row PlusSheet::row(const std::string& entry) const {
  const shared::SeatEntry* e = find(entry);
  // A start the view does not list keeps whatever was typed for it, or gets an empty row.
  if (!e) {
    const auto it = rows_.find(entry);
    return it == rows_.end() ? Row{} : it->second;
  }
  const auto it = rows_.find(entry);
  if (it == rows_.end()) return startOf(*view_, *e);
  const Row& stored = it->second;
  const std::int64_t now = e->score ? e->score->submitted_at_ms : 0;
  // Same score as the row started from: the typed text stands.
  if (stored.from == now) return stored;
  // A newer score came: typing after a submit survives only as a correction
  // of exactly what was sent; any other score replaces it.
  if (stored.sent && e->score) {
    bool typedOn = false;
    bool asSent = true;
    for (const auto& area : view_->areas) {
      const std::string sentText = textOf(*stored.sent, area.id);
      if (textOf(stored.typed, area.id) != sentText) typedOn = true;
      if (parsePoints(sentText) != storedValue(*e, area.id)) asSent = false;
    }
    // Example: this device sent "8,5", the server now stores 850, and the judge has since typed
    // "9". typedOn and asSent both hold, so "9" is kept and rebased on the new time. Had the
    // server stored 900, the row would restart from it.
    if (typedOn && asSent) {
      Row kept = stored;
      kept.from = now;
      kept.sent.reset();
      return kept;
    }
  }
  return startOf(*view_, *e);
}

std::vector<std::optional<std::string>> PlusSheet::problems(const std::string& entry) const {
  const Row r = row(entry);
  std::vector<std::optional<std::string>> out;
  out.reserve(view_->areas.size());
  for (const auto& area : view_->areas) out.push_back(problemOf(text(r, area.id), area));
  return out;
}

bool PlusSheet::complete(const std::string& entry) const {
  // A view without areas has nothing to complete, so no row becomes ready.
  if (view_->areas.empty()) return false;
  const Row r = row(entry);
  for (const auto& area : view_->areas) {
    const std::string t = text(r, area.id);
    if (t.empty() || unfinished(t) || problemOf(t, area)) return false;
  }
  return true;
}

bool PlusSheet::changed(const std::string& entry) const {
  const shared::SeatEntry* e = find(entry);
  // Without a stored score, any row counts as changed.
  if (!e || !e->score) return true;
  const Row r = row(entry);
  for (const auto& area : view_->areas) {
    const auto stored = storedValue(*e, area.id);
    if (!stored || parsePoints(text(r, area.id)) != stored) return true;
  }
  return false;
}

std::int64_t PlusSheet::total(const std::string& entry) const {
  const Row r = row(entry);
  std::int64_t sum = 0;
  for (const auto& area : view_->areas) sum += parsePoints(text(r, area.id)).value_or(0);
  return sum;
}

bool PlusSheet::sending(const std::string& entry) const {
  return live::scoreSending(outbox_, entry, actingStation(acting_ ? &*acting_ : nullptr));
}

bool PlusSheet::ready(const std::string& entry) const {
  return complete(entry) && changed(entry) && !locked() && !sending(entry);
}

std::map<std::string, std::int64_t> PlusSheet::ranks() const {
  // Ranks follow the server's stored totals, not the typed ones.
  return ownRanks(sentTotals(*view_));
}

void PlusSheet::type(const std::string& entry, const std::string& area, std::string text) {
  Row r = row(entry);
  // Writes the reconciled row back, so its from is the current score time and later reads keep the
  // edit.
  r.typed[area] = std::move(text);
  rows_[entry] = std::move(r);
}

std::optional<nlohmann::json> PlusSheet::command(const std::string& entry) const {
  if (!ready(entry)) return std::nullopt;
  const Row r = row(entry);
  nlohmann::json areas = nlohmann::json::object();
  // ready() implies complete(), so every area's text parses here.
  for (const auto& area : view_->areas) areas[area.id] = *parsePoints(text(r, area.id));
  nlohmann::json data = {{"entry", entry}, {"areas", std::move(areas)}};
  addActing(data, acting_ ? &*acting_ : nullptr);
  return data;
}

platform::Task<void> PlusSheet::submit(live::LiveClient& client, std::string entry) {
  auto data = command(entry);
  if (!data) co_return;
  Row r = row(entry);
  // Recorded before the await so that, once a newer score arrives, row() can compare it with what
  // this device sent. It stays even if storing fails.
  r.sent = r.typed;
  rows_[entry] = std::move(r);
  failed_.reset();
  try {
    // Only a StoreError marks the start failed; any other exception leaves the coroutine. failed_
    // was cleared first, so it names only the start of the latest failing submit.
    co_await client.submit(SCORE_SUBMIT, std::move(*data));
  } catch (const live::StoreError&) {
    failed_ = entry;
  }
}

}  // namespace velto::judge
