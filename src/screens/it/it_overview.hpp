#pragma once

// `ItOverview`: IT's "Přehled", the competition at a glance: one zone per part
// of the competition, each one tap that opens its tab or a panel with the
// detail. `ReadOnlyOverview` shows the same with nothing to press, for a
// debug device acting as nobody.

#include <gtkmm/box.h>
#include <gtkmm/grid.h>
#include <gtkmm/scrolledwindow.h>

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live/client.hpp"
#include "platform/executor.hpp"
#include "screens/it/it_reads.hpp"
#include "screens/it/it_screen_logic.hpp"
#include "screens/it/it_style.hpp"
#include "screens/moderator/panels_list.hpp"
#include "screens/status_report.hpp"
#include "ui/button.hpp"
#include "ui/confirm.hpp"
#include "ui/layout.hpp"
#include "ui/sheet.hpp"
#include "ui/state_words.hpp"
#include "ui/text.hpp"
#include "ui/tile.hpp"

namespace velto::screens::it {

class ItOverview : public Gtk::Box {
 public:
  using OnOpen = std::function<void(ItSection)>;
  // Stores "day.start" for the day; settles the confirmation.
  using OnStartDay = std::function<void(std::string day, ui::ConfirmSettle settle)>;

  // Without `onOpen` no zone and no tile opens a tab; without `onStartDay`
  // no day can be started. The floor and panels zones always open their
  // panels.
  ItOverview(platform::Executor& executor, std::optional<std::string> self, OnOpen onOpen = {},
             OnStartDay onStartDay = {});

  void refresh(const ItReads& reads);

  ui::Tile& floorZone() { return floor_; }
  ui::Tile& panelsZone() { return panels_; }
  ui::Tile& checkinZone() { return checkin_; }
  ui::Tile& resultsZone() { return results_; }
  ui::Tile& devicesZone() { return devices_; }
  ui::Tile& logZone() { return log_; }
  ui::Sheet& floorPanel() { return floorSheet_; }
  ui::Sheet& panelsPanel() { return panelsSheet_; }
  // The "Zahájit další den" shown in the floor zone, if any.
  ui::Button* startDay() { return startDay_; }
  PanelsList& panelsList() { return panelsList_; }
  // The phone's tiles as drawn: "Zařízení", "Prezence", "Výsledky", "Log";
  // each a button while the overview may open tabs, else a plain box.
  const std::vector<Gtk::Widget*>& phoneTiles() const { return phoneTiles_; }
  // The phone's rows of "K řešení", in the list's order; a button for a row
  // that opens something, else a plain box.
  const std::vector<Gtk::Widget*>& attentionRows() const { return attentionRows_; }
  // The phone's scrolling page below the band.
  Gtk::ScrolledWindow& phonePage() { return scroller_; }

 private:
  // The parts drawn on their own: each is drawn again only when what it
  // shows changed, so a read that brings nothing new costs no widgets.
  enum Zone : std::size_t { FLOOR, PANELS, CHECKIN, RESULTS, DEVICES, LOG, PHONE, ZONES };
  // What a zone says of a failed read: nothing while it has a view to show.
  static std::string failureOf(bool view, const std::exception_ptr& error) {
    return view || !error ? std::string() : ui::errorMessage(error);
  }
  // A read as a zone shows it: the view compared by content (every read
  // makes a new instance), the failure's words only while there is no view.
  template <class T>
  struct Shown {
    std::shared_ptr<const T> view;
    std::string failure;
    explicit Shown(const Read<T>& read)
        : view(read.view), failure(failureOf(read.view != nullptr, read.error)) {}
    friend bool operator==(const Shown& a, const Shown& b) {
      if (a.view && b.view) return a.view == b.view || *a.view == *b.view;
      return !a.view && !b.view && a.failure == b.failure;
    }
  };
  struct FloorShows {
    Shown<shared::FlowView> flow;
    bool beside = false;
    friend bool operator==(const FloorShows&, const FloorShows&) = default;
  };
  struct DevicesShows {
    std::optional<DevicesOverview> devices;
    std::vector<std::string> ago;  // of the offline devices named, "" for never seen
    std::string failure;
    friend bool operator==(const DevicesShows&, const DevicesShows&) = default;
  };
  struct LogShows {
    bool view = false;
    ChainCounts chain;
    std::optional<NewestEvent> newest;
    std::string line;  // with no event loaded
    std::string failure;
    friend bool operator==(const LogShows&, const LogShows&) = default;
  };
  struct PhoneShows {
    std::optional<std::string> band;
    std::string floor;
    std::optional<std::string> delay;
    std::vector<PhoneTile> tiles;
    std::vector<Attention> attention;
    friend bool operator==(const PhoneShows&, const PhoneShows&) = default;
  };

  void layout();
  void rebuild();
  // Whether `now` differs from what the zone was drawn from; if so, empties
  // the zone for drawing and remembers `now`.
  template <class Shows>
  bool changed(std::optional<Shows>& drawn, Shows now, Zone zone);
  void clearZone(Zone zone);
  // What a zone shows while its read has no view: the failure, or a skeleton.
  void loadingOr(Gtk::Box& body, const std::exception_ptr& error);
  void fillFloor(Gtk::Box& box, bool full);
  void fillPanels(Gtk::Box& box);
  Gtk::Widget* seatCodes(const OverviewStart& start);
  // A title over a smaller line that wraps: a set-aside start, an attention row.
  Gtk::Box* wordsOver(const std::string& title, const std::string& detail);
  void fillPhone(const PhoneShows& shows);
  void askStartDay(const std::string& day);
  // Made for the zone being drawn, and dropped when it is drawn again.
  template <class W, class... A>
  W* make(A&&... args);
  void clear(Gtk::Box& box);

  std::optional<std::string> self_;
  OnOpen onOpen_;
  OnStartDay onStartDay_;
  OverviewReads reads_;
  Read<shared::ItView> it_;
  std::vector<shared::ItEvent> events_;
  ChainCounts chain_;

  Gtk::Box page_;
  Gtk::Grid grid_;
  ui::Tile floor_;
  ui::Tile panels_;
  ui::Tile checkin_;
  ui::Tile results_;
  ui::Tile devices_;
  ui::Tile log_;
  Gtk::Box phone_;  // band, tiles, "K řešení"
  Gtk::Box phoneBand_;
  Gtk::ScrolledWindow scroller_;  // the phone's page below the band
  Gtk::Box phonePage_;
  ui::Sheet floorSheet_;
  Gtk::Box floorDelay_;  // beside the floor panel's close button
  Gtk::Box floorFull_;
  ui::Sheet panelsSheet_;
  Gtk::Box panelsFull_;  // the list, or the flow's error or loading
  PanelsList panelsList_;
  ui::Button* startDay_ = nullptr;
  std::vector<Gtk::Widget*> phoneTiles_;
  std::vector<Gtk::Widget*> attentionRows_;
  std::array<std::vector<std::unique_ptr<Gtk::Widget>>, ZONES> parts_;
  Zone building_ = FLOOR;
  std::optional<FloorShows> floorShows_;
  std::optional<Shown<shared::FlowView>> panelsShows_;
  std::optional<Shown<shared::CheckInView>> checkinShows_;
  std::optional<Shown<shared::ResultsView>> resultsShows_;
  std::optional<DevicesShows> devicesShows_;
  std::optional<LogShows> logShows_;
  std::optional<PhoneShows> phoneShows_;
  ui::PhoneWatch phoneWatch_;
  ui::MediaWatch portrait_;
  UseStatusContext context_;
  UseStatusNotice notice_;
};

// The overview on a debug device acting as nobody: it reads as IT and sends
// nothing.
class ReadOnlyOverview : public Gtk::Box {
 public:
  // `self`: the debug device's own id, never counted offline.
  ReadOnlyOverview(platform::Executor& executor, live::LiveClient& client, std::string self);
  ~ReadOnlyOverview() override;

  ItOverview& overview() { return overview_; }

 private:
  live::LiveClient& client_;
  ItStyle style_;
  std::unique_ptr<live::LiveReader> reader_;
  std::unique_ptr<ItReads> reads_;
  // Lets the window narrow below the laptop layout's least width, so that
  // the phone's layout can take over.
  Gtk::ScrolledWindow fit_;
  ItOverview overview_;
  live::Subscription state_;
  live::Subscription changed_;
};

}  // namespace velto::screens::it
