#pragma once

// The pieces the check-in screen is built from: a team's chip (the tablet's
// strip, the phone's list), groups of teams, a person's row on the tablet
// and on the phone, a přihláška's card and lists of cards. Each draws what
// checkin_logic and checkin_screen_logic say and keeps no domain state; the
// screen tells them what to show and hears what a person pressed.

#include <glibmm/extraclassinit.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/executor.hpp"
#include "screens/checkin/checkin_logic.hpp"
#include "screens/checkin/checkin_screen_logic.hpp"
#include "ui/bib.hpp"
#include "ui/button.hpp"
#include "ui/chip.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"
#include "ui/swipe_row.hpp"
#include "ui/text.hpp"

namespace velto::screens::checkin {

// The screen's style classes.
namespace style {
inline constexpr const char* SCREEN = "velto-ci";
inline constexpr const char* TOP_BAR = "velto-ci-top";
inline constexpr const char* PEOPLE = "velto-ci-people";
inline constexpr const char* PANE = "velto-ci-pane";
inline constexpr const char* PANE_BELOW = "velto-ci-pane-below";
inline constexpr const char* PANE_FOOT = "velto-ci-pane-foot";
inline constexpr const char* TEAM = "velto-ci-team";
inline constexpr const char* TEAM_WIDE = "velto-ci-team-wide";
inline constexpr const char* CURRENT = "velto-ci-current";
inline constexpr const char* TEAM_NAME = "velto-ci-team-name";
inline constexpr const char* SMALL = "velto-ci-small";
inline constexpr const char* ERR = "velto-ci-err";
inline constexpr const char* OK = "velto-ci-ok";
inline constexpr const char* STRONG = "velto-ci-strong";
inline constexpr const char* HEADING = "velto-ci-heading";
inline constexpr const char* TITLE = "velto-ci-title";
inline constexpr const char* ROW = "velto-ci-row";
inline constexpr const char* CARD = "velto-ci-card";
inline constexpr const char* SEARCH = "velto-ci-search";
inline constexpr const char* SUMMARY = "velto-ci-summary";
inline constexpr const char* DOCK = "velto-ci-dock";
inline constexpr const char* PAD = "velto-ci-pad";
}  // namespace style

// The screen's own measures; colours and type come from the tokens.
namespace measure {
inline constexpr int SEARCH_WIDTH = 292;
inline constexpr int PANE_WIDTH = 380;
inline constexpr double PANE_SHARE = 0.44;  // of the height, at most, in portrait
inline constexpr int CHIP_MIN_WIDTH = 172;
inline constexpr int CHIP_MIN_HEIGHT = 60;
inline constexpr int BAR_HEIGHT = 5;
inline constexpr int MARK_MIN_WIDTH = 136;
inline constexpr int SUMMARY_MIN_HEIGHT = 60;
inline constexpr int PHONE_ROW_MIN_HEIGHT = 68;
inline constexpr int STRIP_FADE = 48;
inline constexpr int PEOPLE_FADE = 40;
inline constexpr int PANE_FADE = 32;
inline constexpr int TEAM_LIST_FADE = 28;
inline constexpr double TEAM_NAME_REM = 1.875;
inline constexpr int NARROWEST = 320;  // the narrowest phone the screen fits
}  // namespace measure

// The glyph a Lucide name stands for (the logic names glyphs by their files).
ui::Glyph glyphNamed(std::string_view name);

// Present, then absent, then the rest of a team's people, in one thin bar.
class ProgressBar : public Gtk::DrawingArea {
 public:
  ProgressBar();
  void setShares(Shares shares);
  const Shares& shares() const { return shares_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Shares shares_;
};

// A team as one button: its name, its progress bar, "{present} z {total}"
// and its state word. Named by teamRowLabel; the chosen one is current.
class TeamButton : public Glib::ExtraClassInit, public Gtk::Button {
 public:
  // `wide`: a full-width row of the phone's list, whose name may wrap.
  explicit TeamButton(bool wide);
  void update(const shared::CheckInTeam& team, bool current);
  bool current() const { return current_; }
  const Gtk::Label& nameLabel() const { return name_; }
  const Gtk::Label& countLabel() const { return count_; }
  const Gtk::Label& stateLabel() const { return state_; }
  const ProgressBar& bar() const { return bar_; }

 private:
  Gtk::Box column_;
  Gtk::Label name_;
  ProgressBar bar_;
  Gtk::Box line_;
  Gtk::Label count_;
  Gtk::Label state_;
  bool current_ = false;
};

// A list of buttons named by its title, whose arrow keys step through them.
class ButtonList : public ui::KitBox {
 public:
  ButtonList(Gtk::Orientation orientation, const Glib::ustring& name);
};

// Arrow keys on `container` step over the enabled buttons `buttons` gives,
// as checkin::arrows says; returns the handler's connection. A step before
// the first or past the last leaves the focus where it is and scrolls
// `region` instead, as an arrow key scrolls a page; GTK would otherwise move
// the focus out of the list.
sigc::connection stepWithArrows(Gtk::Widget& container,
                                std::function<std::vector<Gtk::Widget*>()> buttons,
                                Gtk::ScrolledWindow& region, bool sideways);

// The enabled, shown buttons inside `root`, in reading order.
std::vector<Gtk::Widget*> enabledButtons(Gtk::Widget& root);

// Teams in the groups of checkInGroups: a strip of chips (tablet) or a list
// of rows under headings (phone). Each non-empty group is a list named by its
// title. Chips are kept by team, so a new view never rebuilds a shown chip.
class TeamGroups : public Gtk::Box {
 public:
  // `headings`: the phone's "{title} · {count}" over each group.
  TeamGroups(Gtk::Orientation orientation, bool headings);
  // Whether the chips moved (a team came, went or changed its group).
  bool update(const std::vector<TeamGroup>& groups, const std::optional<std::string>& chosen);
  std::function<void(const std::string& team)> onChoose;

  TeamButton* button(const std::string& team);
  std::vector<std::string> shownTeams() const;
  const std::vector<std::unique_ptr<ButtonList>>& lists() const { return lists_; }

 private:
  bool wide_;
  bool headings_;
  std::vector<std::string> placed_;  // what the lists hold, in order
  std::map<std::string, std::unique_ptr<TeamButton>> buttons_;
  std::vector<std::unique_ptr<Gtk::Label>> heads_;
  std::vector<std::unique_ptr<ButtonList>> lists_;
};

// What a person pressed: a mark, or the row itself (the phone's sheet).
using MarkPress = std::function<void(const std::string& membership, std::string_view status)>;

// A person on the tablet: the name, the state chip and the start numbers,
// both marks, and the absence line under a person marked absent. A group
// named "{first_name} {last_name}".
class PersonRow : public ui::KitBox {
 public:
  PersonRow();
  void update(const shared::CheckInPerson& person, const shared::CheckInView& view, bool sending,
              std::string_view where);
  MarkPress onMark;

  ui::Button& present() { return present_; }
  ui::Button& noShow() { return noShow_; }
  const ui::Chip& stateChip() const { return chip_; }
  bool chipShown() const { return chip_.get_parent() != nullptr; }
  const Gtk::Box& absence() const { return absence_; }
  const Gtk::Label& absenceText() const { return absenceText_; }
  bool absenceOpen() const { return absenceOpen_; }

 private:
  void showChip(bool shown);

  Gtk::Box top_;
  Gtk::Box info_;
  ui::Text name_;
  Gtk::Box line_;
  ui::Chip chip_;
  Gtk::Label numbersWord_;
  std::vector<std::unique_ptr<ui::Bib>> bibs_;
  Gtk::Box marks_;
  ui::Button present_;
  ui::Button noShow_;
  Gtk::Box absence_;
  ui::Icon absenceIcon_;
  Gtk::Label absenceText_;
  bool absenceOpen_ = false;
  std::string membership_;
  std::optional<std::string> status_;
};

// A person on the phone: a swipe row whose right swipe marks present and
// left swipe absent; a tap or a long press opens the person's sheet.
class PhonePersonRow {
 public:
  explicit PhonePersonRow(platform::Executor& clock);
  void update(const shared::CheckInPerson& person, const shared::CheckInView& view, bool sending);
  MarkPress onMark;
  std::function<void(const std::string& membership)> onOpen;

  ui::SwipeRow& row() { return row_; }
  const Gtk::Label& stateLine() const { return word_; }

 private:
  // The person as last shown, as far as a mark's difference goes.
  shared::CheckInPerson personOf() const;

  ui::SwipeRow row_;
  Gtk::Box content_;
  Gtk::Box text_;
  Gtk::Label name_;
  Gtk::Box line_;
  ui::Icon icon_;
  Gtk::Label word_;  // the state's word, then the start numbers
  ui::Icon chevron_;
  std::string membership_;
  std::optional<std::string> status_;
};

// What a card's button asks for.
using ActionPress = std::function<void(const std::string& entry, EntryAction action)>;

// A přihláška: its title, meta line, hand-off note, state chip and the
// buttons of its resolutions.
class EntryCard : public Gtk::Box {
 public:
  EntryCard();
  // `team`: the team's name, in lists that mix teams. `resolving`: the type
  // of the resolution on its way for this přihláška.
  void update(const shared::CheckInEntry& entry, const std::optional<std::string>& team,
              const std::optional<std::string>& resolving);
  ActionPress onAction;

  ui::Text& title() { return title_; }
  const Gtk::Label& meta() const { return meta_; }
  const Gtk::Label& note() const { return note_; }
  const ui::Chip& chip() const { return chip_; }
  const Gtk::Label& refusal() const { return refusal_; }
  // The buttons of entryActions, in order.
  std::vector<std::pair<EntryAction, ui::Button*>> buttons();

 private:
  ui::Text title_;
  Gtk::Label meta_;
  Gtk::Label note_;
  ui::Chip chip_;
  Gtk::Box actions_;
  std::vector<std::pair<EntryAction, std::unique_ptr<ui::Button>>> buttons_;
  Gtk::Label refusal_;
  std::string entry_;
};

// One titled group of cards.
struct CardGroup {
  std::string title;    // the list's name
  std::string heading;  // shown over it; empty for none
  bool err = false;     // the heading in the err colour
  std::vector<shared::CheckInEntry> entries;
};

// Groups of cards, one or two abreast. Cards are kept by přihláška and moved
// only when the groups or the columns change, so a new view never takes the
// focus off a card's button.
class CardList : public Gtk::Box {
 public:
  CardList();
  // `teams`: the team names to put first on each card, for lists that mix
  // teams; empty for one team's list.
  void update(const std::vector<CardGroup>& groups, int columns,
              const std::map<std::string, std::string>& teams, const Holds& holds);
  ActionPress onAction;

  EntryCard* card(const std::string& entry);
  std::vector<std::string> shownEntries() const;
  const std::vector<std::unique_ptr<ButtonList>>& lists() const { return lists_; }
  const std::vector<std::unique_ptr<Gtk::Label>>& headings() const { return heads_; }
  int columns() const { return columns_; }

 private:
  std::vector<std::string> placed_;
  int columns_ = 0;
  std::map<std::string, std::unique_ptr<EntryCard>> cards_;
  std::vector<std::unique_ptr<Gtk::Label>> heads_;
  std::vector<std::unique_ptr<ButtonList>> lists_;
  std::vector<std::unique_ptr<Gtk::Grid>> grids_;
};

}  // namespace velto::screens::checkin
