#pragma once

// The head judge acting for a place: the place's own screen opens on the head
// judge's device, reads that place's seat view and sends every command in the
// place's name. A screen takes an `Acting`, or none for the device's own place.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shared/live/protocol.hpp"

namespace velto::judge {

// The most characters a note keeps.
inline constexpr std::size_t NOTE_MAX = 500;

struct Acting {
  shared::Station station;
  std::string note;                     // why; kept with every command sent
  std::optional<std::string> category;  // an earlier category opened to finish
  // Opens an earlier category; none returns to the open one.
  std::function<void(std::optional<std::string>)> openCategory;
  std::function<void(std::string)> setNote;
  std::function<void()> stop;         // "Přestat jednat"
  std::function<void()> choosePlace;  // "Jiné místo"
};

// "seat" for the device's own place, else the place's query (with the earlier
// category when one is open).
std::string seatPath(const Acting* acting);

// The fields every command carries while acting: `seat` {kind, position} and
// the trimmed note when not empty. An empty object for the device's own.
nlohmann::json actingData(const Acting* acting);

// Adds `actingData` to a command's data.
void addActing(nlohmann::json& data, const Acting* acting);

// The place acted for, none for the device's own: what holds compare.
std::optional<shared::Station> actingStation(const Acting* acting);

// `useActFor`: what the head judge's screen keeps of the place it acts for,
// so that it outlives a visit to another section.
class ActFor {
 public:
  // `changed` is called after every change (the screen rebuilds on `key`).
  explicit ActFor(std::function<void()> changed = {});

  const std::string& place() const { return place_; }
  const std::string& note() const { return note_; }
  const std::optional<std::string>& category() const { return category_; }

  // Another place clears the note and the earlier category (a note is about
  // one place); the same place keeps them. The empty text stops acting.
  void pick(std::string place);
  void setNote(std::string note);
  void openCategory(std::optional<std::string> category);
  void stop() { pick({}); }

  // While a place is picked and reads as one; its callbacks act on this.
  std::optional<Acting> acting();
  // "{place}:{category}": the place's screen is rebuilt when it changes.
  std::string key() const;

 private:
  void tell();

  std::string place_;
  std::string note_;
  std::optional<std::string> category_;
  std::function<void()> changed_;
};

}  // namespace velto::judge
