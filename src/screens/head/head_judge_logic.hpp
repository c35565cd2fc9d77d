#pragma once

// The map of places: for every place at every judging table, what it does now
// and whether a device sits there. The head judge picks a place to act for
// from it, the places list shows it per table (panelsOverview), and IT's
// overview counts from it. Pure functions of the flow view.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/live/protocol.hpp"
#include "shared/tone.hpp"

namespace velto::screens {

enum class PlaceWorkKind { Judging, Unconfirmed, Done, Idle, Unseated };

// "judging", "unconfirmed", "done", "idle", "unseated".
std::string_view placeWorkKindText(PlaceWorkKind kind);

struct PlaceWork {
  std::string word;
  shared::Tone tone = shared::Tone::Mute;
  PlaceWorkKind kind = PlaceWorkKind::Idle;
  friend bool operator==(const PlaceWork&, const PlaceWork&) = default;
};

// A place's device; a place no panel at its table lists has no device at all
// (std::nullopt where one is asked for).
enum class PlaceDevice { Online, Offline, None };

// "online", "offline", "none".
std::string_view placeDeviceText(PlaceDevice device);

struct DeviceSaid {
  std::string_view word;
  shared::Tone tone;
  std::string_view icon;  // a Lucide glyph name
  friend bool operator==(const DeviceSaid&, const DeviceSaid&) = default;
};

// The one table of device states used wherever a place's device is named.
struct DeviceSaidRow {
  PlaceDevice device;
  DeviceSaid said;
};
inline constexpr DeviceSaidRow DEVICE_SAID[] = {
    {PlaceDevice::Online, {"Připojeno", shared::Tone::Ok, "wifi"}},
    {PlaceDevice::Offline, {"Nepřipojeno", shared::Tone::Warn, "wifi-off"}},
    {PlaceDevice::None, {"Bez zařízení", shared::Tone::Err, "unplug"}},
};
const DeviceSaid& deviceSaid(PlaceDevice device);

struct MapPlace {
  shared::Station station;
  std::string actAs;  // "station:{table}:{kind}:{position}"
  std::string label;  // "Plusový porotce 2"
  std::string code;   // "PP2"
  PlaceWork work;
  std::optional<PlaceDevice> device;
  friend bool operator==(const MapPlace&, const MapPlace&) = default;
};

struct MapTable {
  std::int64_t table = 0;
  std::string panels;  // the panels at the table, each once, ", "
  std::string doing;   // what the table judges now
  std::vector<MapPlace> places;
  friend bool operator==(const MapTable&, const MapTable&) = default;
};

// A state in a word, with the kind of work it was chosen for: summaries count
// by the kind, never by the Czech word.
struct Said {
  std::string word;
  shared::Tone tone = shared::Tone::Mute;
  PlaceWorkKind kind = PlaceWorkKind::Idle;
  friend bool operator==(const Said&, const Said&) = default;
};

struct OverviewPlace {
  std::string key;  // the place's act-as value
  std::string code;
  std::string label;
  Said work;
  std::optional<DeviceSaid> device;
  friend bool operator==(const OverviewPlace&, const OverviewPlace&) = default;
};

struct OverviewPanel {
  std::string key;  // the table number as text
  std::string title;
  std::string category;
  std::vector<OverviewPlace> places;
  friend bool operator==(const OverviewPanel&, const OverviewPanel&) = default;
};

// The flow's panels that sit at one table, in the view's order.
std::vector<const shared::FlowPanel*> panelsAt(const shared::FlowView& view, std::int64_t table);

// The panel has an open category that needs the station's seat.
bool seated(const shared::FlowPanel& panel, const shared::Station& station);

PlaceWork placeWork(const std::vector<const shared::FlowPanel*>& panels,
                    const shared::Station& station, const shared::FlowView& view);

std::optional<PlaceDevice> placeDevice(const std::vector<const shared::FlowPanel*>& panels,
                                       const shared::Station& station);

std::string tableDoing(const std::vector<const shared::FlowPanel*>& panels,
                       const shared::FlowView& view);

// Table by table in ascending order, each table's plus seats then its
// technical seats, as many as the most demanding category of its panels
// needs; nothing without a view.
std::vector<MapTable> seatMap(const shared::FlowView* view);

std::vector<OverviewPanel> panelsOverview(const shared::FlowView& view);

}  // namespace velto::screens
