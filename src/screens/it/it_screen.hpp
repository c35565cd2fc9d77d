#pragma once

// `ItScreen`: the screen of a device whose function is "it". One row of tabs
// (a bar at the bottom on a phone) over the chosen section. The reads run
// whatever section is open, so the counts and the chain's state stay true on
// every tab; the open section follows them, one out of sight catches up when
// it is opened. The whole screen sits inside one confirmation host.

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "live/client.hpp"
#include "live/device.hpp"
#include "platform/executor.hpp"
#include "platform/task.hpp"
#include "screens/it/it_log.hpp"
#include "screens/it/it_overview.hpp"
#include "screens/it/it_reads.hpp"
#include "screens/it/it_style.hpp"
#include "screens/it/operations.hpp"
#include "screens/status_report.hpp"
#include "ui/confirm.hpp"
#include "ui/layout.hpp"
#include "ui/segmented.hpp"
#include "ui/sheet.hpp"

namespace velto::screens::it {

class ItScreen : public Gtk::Box {
 public:
  // `section` builds those of the prezence, results and settings sections
  // (the screens other roles own) that `others` names; a section this build
  // does not carry has no tab.
  using SectionBuilder = std::function<std::unique_ptr<Gtk::Widget>(ItSection)>;

  ItScreen(platform::Executor& executor, live::LiveClient& client, const live::Pairing& pairing,
           SectionBuilder section = {}, std::vector<ItSection> others = {});
  ~ItScreen() override;

  ItSection section() const { return section_; }
  void open(ItSection section);

  ui::Tabs& tabs() { return tabs_; }
  ui::Sheet& moreSheet() { return more_; }
  std::vector<std::unique_ptr<ui::Button>>& moreButtons() { return moreButtons_; }
  ItOverview& overview() { return overview_; }
  Operations& operations() { return operations_; }
  Log& log() { return log_; }
  ItReads& reads() { return *reads_; }
  ui::ConfirmProvider& confirmHost() { return host_; }

 private:
  void refresh();
  void refreshSection(ItSection section);
  void refreshTabs();
  void show(ItSection section);
  void startDay(std::string day, ui::ConfirmSettle settle);

  live::LiveClient& client_;
  live::Pairing pairing_;
  SectionBuilder build_;
  std::set<ItSection> others_;
  ItSection section_ = ItSection::Overview;
  live::ClientState state_;
  std::unique_ptr<platform::TaskScope> scope_ = std::make_unique<platform::TaskScope>();
  std::unique_ptr<ItReads> reads_;
  PairingCodeIssuer issuer_;

  ItStyle style_;
  // Lets the window narrow below a wide section's least width, so that the
  // phone's layout, which is narrower, can take over.
  Gtk::ScrolledWindow fit_;
  ui::ConfirmProvider host_;
  ui::Tabs tabs_;
  ItOverview overview_;
  Operations operations_;
  Log log_;
  std::unique_ptr<Gtk::Widget> other_;  // prezence, results or settings
  // The head judge's setting says no context of its own; here it is IT's.
  Gtk::Box settings_;
  UseStatusContext settingsContext_;
  ui::Sheet more_;
  Gtk::Box moreGroup_;
  std::vector<std::unique_ptr<ui::Button>> moreButtons_;
  // What the tabs and the "Další" sheet were last given; the same again
  // changes nothing.
  struct TabsShows {
    bool phone = false;
    std::vector<TabWords> tabs;
    std::string value;
    std::vector<TabWords> more;
    ItSection section = ItSection::Overview;
    friend bool operator==(const TabsShows&, const TabsShows&) = default;
  };
  std::optional<TabsShows> tabsShown_;
  ui::PhoneWatch phone_;
  live::Subscription stateSub_;
  live::Subscription readsSub_;
};

}  // namespace velto::screens::it
