#pragma once

// `CheckInScreen`: the prezence desk. One day of the check-in view: the
// day's teams, the chosen team's people with both marks on every person, and
// the "K řešení" pane with the chosen team's přihlášky or the whole day's
// problems, with the buttons that resolve them. The tablet held either way
// and the phone each have their own layout; every word, group and order comes
// from checkin_logic and checkin_screen_logic, every command is one of the
// desk's five. The screen decides nothing the view decides: it reads the view
// again at every move of the log and every 5 s, and a command holds only the
// row or card it names while it waits in the outbox.
//
// It needs only a reader, a way to hand a command over and the client's
// published state, so IT's "Prezence" section shows the same screen.

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live/client.hpp"
#include "live/live_read.hpp"
#include "platform/executor.hpp"
#include "platform/lifetime.hpp"
#include "screens/checkin/checkin_parts.hpp"
#include "screens/status_report.hpp"
#include "ui/dialog.hpp"
#include "ui/input.hpp"
#include "ui/layout.hpp"
#include "ui/loading.hpp"
#include "ui/sheet.hpp"
#include "ui/states.hpp"

namespace velto::screens::checkin {

// The two regions of the tablet's body: side by side (the pane on the right,
// at its fixed width), or stacked in portrait, the pane below taking at most
// its share of the height and the people what is left.
class BodySplit : public Gtk::Box {
 public:
  BodySplit(Gtk::Widget& first, Gtk::Widget& second);
  void setStacked(bool stacked);
  bool stacked() const { return stacked_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  Gtk::Widget& first_;
  Gtk::Widget& second_;
  bool stacked_ = false;
};

// The search field: a Search glyph inside its left edge.
class SearchField : public Gtk::Box {
 public:
  SearchField();
  ui::InputEntry& entry() { return entry_; }

 private:
  Gtk::Overlay overlay_;
  ui::InputEntry entry_;
  ui::Icon icon_;
};

// Fades the last `px` of a scrolling region into its face while more lies
// beyond, sideways or below.
class EdgeFade {
 public:
  EdgeFade(Gtk::ScrolledWindow& region, bool sideways, int px, const ui::Rgba& face);
  ~EdgeFade();
  EdgeFade(const EdgeFade&) = delete;
  EdgeFade& operator=(const EdgeFade&) = delete;
  bool fading() const;

 private:
  Gtk::ScrolledWindow& region_;
  bool sideways_;
  int px_;
  ui::Rgba face_;
  sigc::connection draw_;
  sigc::connection changed_;
  sigc::connection moved_;
};

class CheckInScreen : public Gtk::Box {
 public:
  CheckInScreen(platform::Executor& clock, live::LiveReader& reader, SendCommand send,
                const live::ClientState& state);
  ~CheckInScreen() override;

  // Every state the client publishes: the position drives the read, the
  // outbox the holds.
  void setState(const live::ClientState& state);

  // What the screen shows now.
  Surface surface() const { return surface_; }
  std::shared_ptr<const shared::CheckInView> view() const { return view_; }
  const Choices& choices() const { return choices_; }
  const std::optional<std::string>& personSheetFor() const { return personSheet_; }

  ui::ErrorState& errorState() { return error_; }

  // Tablet.
  ui::Segmented& tabletDays() { return tabletDay_; }
  ui::InputEntry& tabletSearch() { return tabletSearch_.entry(); }
  TeamGroups& strip() { return strip_; }
  Gtk::ScrolledWindow& stripRegion() { return stripScroll_; }
  const Gtk::Label& stripNoMatch() const { return stripNoMatch_; }
  BodySplit& split() { return split_; }
  const ui::Empty& pickTeam() const { return pickTeam_; }
  const Gtk::Label& teamName() const { return teamName_; }
  const Gtk::Label& teamSummary() const { return teamSummaryLabel_; }
  ui::Button& allPresent() { return allPresent_; }
  const Gtk::Label& peopleHeading() const { return peopleHeading_; }
  Gtk::ScrolledWindow& peopleRegion() { return peopleScroll_; }
  PersonRow* personRow(const std::string& membership);
  std::vector<std::string> shownPeople() const { return peopleOrder_; }
  Gtk::ScrolledWindow& paneRegion() { return paneScroll_; }
  CardList& paneCards() { return paneCards_; }
  const Gtk::Label& paneHeading() const { return paneHeading_; }
  const Gtk::Label& paneNoEntries() const { return paneNoEntries_; }
  const ui::Empty& paneNothing() const { return paneNothing_; }
  ui::Button& paneDayButton() { return paneDayButton_; }

  // Phone.
  Gtk::Button& summary() { return summary_; }
  const Gtk::Label& summaryTitle() const { return summaryTitle_; }
  const Gtk::Label& summaryLine() const { return summaryLine_; }
  TeamGroups& phoneTeams() { return phoneTeams_; }
  ui::InputEntry& phoneSearch() { return phoneSearch_.entry(); }
  ui::Segmented& phoneDays() { return phoneDay_; }
  const ui::Empty& phoneNoMatch() const { return phoneNoMatch_; }
  PhonePersonRow* phoneRow(const std::string& membership);
  // The phone's people groups as shown: titles with their memberships.
  const std::vector<std::pair<std::string, std::vector<std::string>>>& phoneGroupsShown() const {
    return phonePlaced_;
  }
  const std::vector<std::unique_ptr<Gtk::Label>>& phoneHeadings() const { return phoneHeads_; }
  ui::Button& teamProblems() { return teamProblems_; }
  ui::Button& searchTeam() { return searchTeam_; }
  ui::Button& phoneAllPresent() { return phoneAllPresent_; }
  ui::Button& dockDayButton() { return dockDay_; }

  // Sheets and dialogs.
  ui::Sheet& daySheet() { return daySheet_; }
  CardList& daySheetCards() { return daySheetCards_; }
  const ui::Empty& daySheetEmpty() const { return daySheetEmpty_; }
  const ui::Empty& daySheetEmptyPhone() const { return daySheetEmptyPhone_; }
  ui::Sheet& teamSheet() { return teamSheet_; }
  TeamGroups& sheetTeams() { return sheetTeams_; }
  ui::InputEntry& sheetSearch() { return sheetSearch_.entry(); }
  ui::Button& sheetDayButton() { return sheetDayButton_; }
  ui::Sheet& teamProblemsSheet() { return teamProblemsSheet_; }
  CardList& teamProblemsCards() { return teamProblemsCards_; }
  ui::Sheet& personSheet() { return personSheetLayer_; }
  ui::Button& sheetPresent() { return sheetPresent_; }
  ui::Button& sheetNoShow() { return sheetNoShow_; }
  ui::Button& sheetCancel() { return sheetCancel_; }
  ui::Dialog* handoffDialog() { return handoff_ ? &handoff_->dialog : nullptr; }
  ui::Input* handoffNote() { return handoff_ ? &handoff_->note : nullptr; }
  ui::Dialog& unscratchDialog() { return unscratch_; }

 protected:
  // The tablet's measures never hold the window wider than a phone: the
  // layout turns to the phone's once the window is narrow enough.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  struct Handoff {
    explicit Handoff(std::function<void()> onClose) : dialog(std::move(onClose)) {}
    ui::Dialog dialog;
    ui::Input note;
    std::string entry;
  };

  void onRead();
  void render();
  void renderTablet(const shared::CheckInView& view, bool portrait);
  void renderPhone(const shared::CheckInView& view);
  void renderDaySheet(const shared::CheckInView& view, bool phone);
  void renderTeamSheet(const shared::CheckInView& view);
  void renderTeamProblems(const shared::CheckInView& view);
  void renderPersonSheet(const shared::CheckInView& view);
  void renderDays(ui::Segmented& days, const shared::CheckInView& view);
  void renderPhonePeople(const shared::CheckInView& view, const shared::CheckInTeam& team);

  void chooseDay(const std::string& day);
  void chooseTeam(const std::string& team);
  void setQuery(const std::string& query);
  void mark(const std::string& membership, std::string_view status);
  void markAllPresent();
  void act(const std::string& entry, EntryAction action);
  void openHandoff(const shared::CheckInEntry& entry);
  void openUnscratch(const shared::CheckInEntry& entry);
  void openPerson(const std::string& membership);
  void closeSheets();
  void revealChosenChip();
  void revealNow();
  void loadStyle();
  std::map<std::string, std::string> teamNames(const shared::CheckInView& view) const;
  const shared::CheckInEntry* entryOf(const std::string& entry) const;

  platform::Executor& clock_;
  live::LiveReader& reader_;
  SendCommand send_;
  live::ClientState state_;
  Holds holds_;
  std::shared_ptr<const shared::CheckInView> view_;
  std::optional<std::string> shownDay_;
  Choices choices_;
  Surface surface_ = Surface::Loading;
  std::optional<std::string> personSheet_;
  bool rendering_ = false;

  Gtk::Stack surfaces_;
  ui::ErrorState error_;
  ui::Loading loading_;
  ui::Empty emptyDay_;

  // Tablet.
  Gtk::Box tablet_;
  Gtk::Box top_;
  ui::Segmented tabletDay_;
  SearchField tabletSearch_;
  Gtk::ScrolledWindow stripScroll_;
  Gtk::Box stripBox_;
  TeamGroups strip_;
  Gtk::Label stripNoMatch_;
  Gtk::Stack peopleCol_;
  ui::Empty pickTeam_;
  ui::KitBox teamSection_;
  Gtk::Box head_;
  Gtk::Box headText_;
  Gtk::Label teamName_;
  Gtk::Label teamSummaryLabel_;
  ui::Button allPresent_;
  Gtk::Box peopleHead_;
  Gtk::Label peopleHeading_;
  Gtk::Label peopleHint_;
  Gtk::ScrolledWindow peopleScroll_;
  ButtonList peopleList_;
  std::map<std::string, std::unique_ptr<PersonRow>> personRows_;
  std::vector<std::string> peopleOrder_;
  ui::KitBox pane_;
  Gtk::ScrolledWindow paneScroll_;
  Gtk::Box paneBody_;
  Gtk::Label paneHeading_;
  CardList paneCards_;
  Gtk::Label paneNoEntries_;
  ui::Empty paneNothing_;
  Gtk::Box paneFoot_;
  ui::Button paneDayButton_;
  BodySplit split_;

  // Phone.
  Gtk::Box phone_;
  Gtk::Button summary_;
  Gtk::Box summaryContent_;
  Gtk::Box summaryText_;
  Gtk::Label summaryTitle_;
  Gtk::Label summaryLine_;
  ProgressBar summaryBar_;
  ui::Icon summaryChevron_;
  Gtk::Stack phoneBody_;
  Gtk::Box phonePick_;
  ui::Segmented phoneDay_;
  SearchField phoneSearch_;
  Gtk::ScrolledWindow phoneTeamsScroll_;
  Gtk::Box phoneTeamsBox_;
  TeamGroups phoneTeams_;
  ui::Empty phoneNoMatch_;
  Gtk::ScrolledWindow phonePeopleScroll_;
  Gtk::Box phonePeople_;
  std::map<std::string, std::unique_ptr<PhonePersonRow>> phoneRows_;
  std::vector<std::pair<std::string, std::vector<std::string>>> phonePlaced_;
  std::vector<std::unique_ptr<Gtk::Label>> phoneHeads_;
  std::vector<std::unique_ptr<ButtonList>> phoneLists_;
  Gtk::Box dock_;
  Gtk::Box dockTeam_;
  Gtk::Box dockRow_;
  ui::Button teamProblems_;
  ui::Button searchTeam_;
  ui::Button phoneAllPresent_;
  ui::Button dockDay_;

  // Sheets.
  Gtk::Box daySheetBox_;
  ui::Empty daySheetEmpty_;       // the tablet's
  ui::Empty daySheetEmptyPhone_;  // the phone's, with a glyph of its own
  CardList daySheetCards_;
  ui::Sheet daySheet_;
  Gtk::Box teamSheetBox_;
  ui::Segmented sheetDay_;
  SearchField sheetSearch_;
  ui::Button sheetDayButton_;
  TeamGroups sheetTeams_;
  ui::Sheet teamSheet_;
  Gtk::Box teamProblemsBox_;
  CardList teamProblemsCards_;
  Gtk::Label teamProblemsNone_;
  ui::Sheet teamProblemsSheet_;
  Gtk::Box personBox_;
  Gtk::Label personHint_;
  ui::Button sheetPresent_;
  ui::Button sheetNoShow_;
  ui::Button sheetCancel_;
  ui::Sheet personSheetLayer_;

  // Dialogs.
  std::unique_ptr<Handoff> handoff_;
  ui::Dialog unscratch_;
  std::string unscratchEntry_;

  std::vector<std::unique_ptr<EdgeFade>> fades_;
  std::vector<sigc::connection> keys_;
  ui::PhoneWatch phoneWatch_;
  ui::MediaWatch portraitWatch_;
  UseStatusContext context_;
  UseStatusNotice notice_;
  Glib::RefPtr<Gtk::CssProvider> style_;
  int styleRootUnit_ = 0;
  sigc::connection media_;
  sigc::connection reveal_;
  bool revealPending_ = false;
  // Last among the members it reads into: its first read lands after the rest exist.
  std::unique_ptr<live::LiveRead<shared::CheckInView>> read_;
  live::Subscription readSub_;
  platform::Lifetime lifetime_;
};

}  // namespace velto::screens::checkin
