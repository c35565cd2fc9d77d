#pragma once

// `usePlusSheet`: the plus judge's marks of one category as typed, behind
// both plus screens. Nothing typed leaves the device until it is sent; a
// reload or another device starts from what the server stores. One sheet is
// one category: the screen makes a new one when the category changes.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "judge/acting.hpp"
#include "live/client.hpp"
#include "platform/task.hpp"
#include "shared/live/protocol.hpp"

namespace velto::judge {

// The longest text a cell takes through the keypad (as in 10,25).
inline constexpr std::size_t MAX_TYPED = 6;

inline constexpr const char* SCORE_SUBMIT = "score.submit";

// One start's row as typed.
struct Row {
  std::int64_t from = 0;  // submitted_at_ms of the score the row started from; 0 without one
  std::map<std::string, std::string> typed;                // area id -> text
  std::optional<std::map<std::string, std::string>> sent;  // what was typed when last submitted
  friend bool operator==(const Row&, const Row&) = default;
};

// The row a start begins from: the stored score's values as a judge writes
// them, the empty text where there is none.
Row startOf(const shared::SeatView& view, const shared::SeatEntry& entry);

// The server's totals of the starts with a stored score and not DNF: what the
// judge's own order ranks.
std::map<std::string, std::int64_t> sentTotals(const shared::SeatView& view);

class PlusSheet {
 public:
  // `acting`: the place the head judge acts for, none for the device's own.
  PlusSheet(std::shared_ptr<const shared::SeatView> view, std::optional<Acting> acting);
  // The note typed while acting, kept with every score sent from now on.
  void setNote(std::string note) {
    if (acting_) acting_->note = std::move(note);
  }

  // A newer read of the same category, and every client state.
  void setView(std::shared_ptr<const shared::SeatView> view);
  void setState(const live::ClientState& state);
  const shared::SeatView& view() const { return *view_; }

  // The place confirmed the category and nobody acts for it.
  bool locked() const;
  // The start whose last submit the device failed to store.
  const std::optional<std::string>& failed() const { return failed_; }

  Row row(const std::string& entry) const;
  // Per area in the view's order: why the text does not fit, or none.
  std::vector<std::optional<std::string>> problems(const std::string& entry) const;
  bool complete(const std::string& entry) const;
  // Differs from the stored score (or there is none).
  bool changed(const std::string& entry) const;
  // The sum of the values; an area without one counts 0.
  std::int64_t total(const std::string& entry) const;
  // A "score.submit" for the start from this place is in the outbox.
  bool sending(const std::string& entry) const;
  // Complete, changed, not locked, not sending: what a send button shows.
  bool ready(const std::string& entry) const;
  std::map<std::string, std::int64_t> ranks() const;

  void type(const std::string& entry, const std::string& area, std::string text);

  // The command a ready row sends; none otherwise.
  std::optional<nlohmann::json> command(const std::string& entry) const;
  // Sends a ready row; nothing otherwise. A command the device cannot store
  // marks the start failed.
  platform::Task<void> submit(live::LiveClient& client, std::string entry);

 private:
  const shared::SeatEntry* find(const std::string& entry) const;
  std::string text(const Row& row, const std::string& area) const;

  std::shared_ptr<const shared::SeatView> view_;
  std::optional<Acting> acting_;
  live::Outbox outbox_;
  std::map<std::string, Row> rows_;
  std::optional<std::string> failed_;
};

}  // namespace velto::judge
