/*
 * Keeps and reads what the head judge acts for. ActFor holds the picked place text, its note and
 * an earlier category, and calls its change callback after every update. acting() parses that
 * place into an Acting whose callbacks write back into the same ActFor. The free functions take an
 * Acting pointer, null for the device's own place, and from it derive the seat path, the fields
 * each command carries and the station that callers compare.
 */
#include "judge/acting.hpp"

#include <utility>
#include <variant>

#include "live/act_as.hpp"
#include "platform/text.hpp"

namespace velto::judge {

std::string seatPath(const Acting* acting) {
  if (!acting) return shared::seatPath();
  return shared::seatPath(acting->station, acting->category
                                               ? std::optional<std::string_view>(*acting->category)
                                               : std::nullopt);
}

nlohmann::json actingData(const Acting* acting) {
  nlohmann::json data = nlohmann::json::object();
  if (!acting) return data;
  data["seat"] = {{"kind", acting->station.seat_kind}, {"position", acting->station.seat_position}};
  const std::string note = platform::trimmedText(acting->note, NOTE_MAX);
  if (!note.empty()) data["note"] = note;
  return data;
}

void addActing(nlohmann::json& data, const Acting* acting) {
  const nlohmann::json fields = actingData(acting);
  for (const auto& [field, value] : fields.items()) data[field] = value;
}

std::optional<shared::Station> actingStation(const Acting* acting) {
  if (!acting) return std::nullopt;
  return acting->station;
}

ActFor::ActFor(std::function<void()> changed) : changed_(std::move(changed)) {}

void ActFor::pick(std::string place) {
  // Only a change of place drops the note and the category. Picking the same place again keeps
  // them and still notifies.
  if (place != place_) {
    note_.clear();
    category_.reset();
  }
  place_ = std::move(place);
  tell();
}

void ActFor::setNote(std::string note) {
  note_ = std::move(note);
  tell();
}

void ActFor::openCategory(std::optional<std::string> category) {
  category_ = std::move(category);
  tell();
}

std::optional<Acting> ActFor::acting() {
  if (place_.empty()) return std::nullopt;
  // Text that does not parse, or that parses as something other than a station, leaves nothing to
  // act for.
  const auto parsed = live::parseActAs(place_);
  if (!parsed || !std::holds_alternative<shared::Station>(*parsed)) return std::nullopt;
  Acting acting;
  acting.station = std::get<shared::Station>(*parsed);
  acting.note = note_;
  acting.category = category_;
  // These callbacks capture this, so an Acting must not outlive the ActFor that made it.
  acting.openCategory = [this](std::optional<std::string> c) { openCategory(std::move(c)); };
  acting.setNote = [this](std::string n) { setNote(std::move(n)); };
  acting.stop = [this] { stop(); };
  return acting;
}

std::string ActFor::key() const {
  return place_ + ":" + category_.value_or("");
}

void ActFor::tell() {
  if (changed_) changed_();
}

}  // namespace velto::judge
