#pragma once

// `HeadJudgeScreen`: the head judge's four sections under one row of tabs:
// "Průběh soutěže" (the moderator's screen with the head judge's pairing),
// "Jednat za místo" (the map of places; a pick opens that place's screen in
// its name), "Výsledky" (the results, with the count to approve on the tab)
// and "Nastavení" ("Posun soutěže"). The act-for state and the results read
// belong to the whole screen, so a visit to another section keeps them.

#include <gtkmm/box.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "judge/acting.hpp"
#include "live/client.hpp"
#include "live/live_read.hpp"
#include "platform/executor.hpp"
#include "platform/preferences.hpp"
#include "screens/head/head_screen_logic.hpp"
#include "screens/head/phone_map.hpp"
#include "screens/head/results_screen.hpp"
#include "screens/screen_style.hpp"
#include "screens/status_report.hpp"
#include "ui/button.hpp"
#include "ui/chip.hpp"
#include "ui/icons.hpp"
#include "ui/layout.hpp"
#include "ui/loading.hpp"
#include "ui/segmented.hpp"
#include "ui/sheet.hpp"
#include "ui/states.hpp"
#include "ui/text.hpp"

namespace velto::screens::head {

// One place of the map: a button with its code, label, work and device.
class PlaceCard : public ui::ButtonControl {
 public:
  explicit PlaceCard(const MapPlace& place);
  // What the card says, written into the same widgets.
  void fill(const MapPlace& place);
  void setPicked(bool picked);
  const std::string& actAs() const { return actAs_; }

 private:
  std::optional<MapPlace> shows_;
  std::string actAs_;
  std::string tint_;
  Gtk::Box row_;
  Gtk::Box text_;
  Gtk::Label code_;
  ui::Text label_;
  ui::Chip work_;
  ui::Chip device_;
  ui::Icon chevron_{ui::Glyph::ChevronRight};
};

// The map of places by table.
class PlaceMap : public Gtk::ScrolledWindow {
 public:
  // `panel`: drawn in the sheet over a place's screen (no hint, no legend).
  PlaceMap(std::function<void(const std::string&)> pick, bool panel);
  ~PlaceMap() override;
  void setView(const shared::FlowView& view, const std::string& picked);
  void setStacked(bool stacked);
  std::vector<PlaceCard*> cards();
  const ui::Text& hint() const { return hint_; }
  bool stacked() const { return stacked_; }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  // A table's title, what it does, and the grid of its places' cards.
  struct TablePart {
    std::unique_ptr<Gtk::Box> box;
    ui::Text* title = nullptr;
    ui::Text* doing = nullptr;
    Gtk::FlowBox* grid = nullptr;
  };

  void addTable(const MapTable& table);
  bool onKey(GdkEventKey* event);
  int sideBySidePx() const;

  std::function<void(const std::string&)> pick_;
  bool panel_;
  bool stacked_ = false;
  Gtk::Box column_;
  ui::Text hint_;
  Gtk::Box tables_;
  Gtk::FlowBox legend_;
  std::vector<TablePart> parts_;
  std::vector<std::unique_ptr<PlaceCard>> cards_;
  std::vector<MapTable> drawn_;
  std::string drawnPicked_;
  sigc::connection restack_;
};

// "Jednat za místo": the map (on a phone the phone map), or the place acted
// for with the map as a panel.
class SeatSection : public Gtk::Box {
 public:
  SeatSection(platform::Executor& executor, live::LiveClient& client, judge::ActFor& actFor,
              std::function<void()> openResults);
  ~SeatSection() override;

  PlaceMap& map() { return map_; }
  PhoneMap& phoneMap() { return phoneMap_; }
  // The count of results to approve, on the phone map's dock.
  void setWaiting(std::int64_t waiting);
  ui::Sheet& panel() { return panel_; }
  PlaceMap& panelMap() { return panelMap_; }
  // The panel's map on a phone.
  PhoneMap& panelPhoneMap() { return panelPhoneMap_; }
  Gtk::Widget* place() { return place_.get(); }
  ui::Loading& loading() { return loading_; }
  ui::ErrorState& errorState() { return error_; }
  ui::Empty& empty() { return empty_; }
  // Rebuilds the place's screen when the act-for key changed.
  void follow();

 private:
  void refresh();
  void pick(const std::string& place);

  platform::Executor& executor_;
  live::LiveClient& client_;
  judge::ActFor& actFor_;
  std::function<void()> openResults_;
  live::FlowRead read_;
  std::string builtKey_;
  ui::Loading loading_;
  ui::ErrorState error_;
  ui::Empty empty_;
  PlaceMap map_;
  PhoneMap phoneMap_;
  ui::PhoneWatch phone_;
  std::unique_ptr<Gtk::Widget> place_;
  ui::Sheet panel_;
  PlaceMap panelMap_;
  PhoneMap panelPhoneMap_;
  UseStatusNotice stale_;
  live::Subscription stateSub_;
  live::Subscription readSub_;
};

class HeadJudgeScreen : public Gtk::Box {
 public:
  HeadJudgeScreen(platform::Executor& executor, live::LiveClient& client,
                  platform::Preferences& preferences);
  ~HeadJudgeScreen() override;

  const std::string& section() const { return section_; }
  void open(const std::string& section);
  ui::Tabs& tabs() { return tabs_; }
  Gtk::Widget* content() { return content_.get(); }
  judge::ActFor& actFor() { return actFor_; }
  std::int64_t waiting() const;

 private:
  // What the tabs say: the phone's short labels, the count to approve.
  struct Labels {
    bool phone = false;
    std::int64_t waiting = 0;
    friend bool operator==(const Labels&, const Labels&) = default;
  };

  void build();
  void relabel();

  platform::Executor& executor_;
  live::LiveClient& client_;
  platform::Preferences& preferences_;
  ScreenStyle style_;
  std::string section_ = "flow";
  judge::ActFor actFor_;
  live::ThrottledPosition position_;
  ResultsRead results_;
  ui::Tabs tabs_;
  std::optional<Labels> labelled_;
  std::unique_ptr<Gtk::Widget> content_;
  ui::PhoneWatch phone_;
  live::Subscription stateSub_;
  live::Subscription positionSub_;
  live::Subscription resultsSub_;
  sigc::connection openLater_;
};

}  // namespace velto::screens::head
