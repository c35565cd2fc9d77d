#pragma once

// The technical judge's work on one start, on a tablet or laptop: the centre
// (`Deductions`: occurrence tiles, the one quick-count card, a card per
// per-second item) and the summary with the total, "Potvrdit start" and
// "Nedokončeno (DNF)". They draw the start's form as screens/tech/tech_logic
// reads it and tell their owner what the judge asked; the owner keeps the
// form and sends the commands.

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screens/tech/tech_logic.hpp"
#include "shared/live/protocol.hpp"
#include "ui/banner.hpp"
#include "ui/bib.hpp"
#include "ui/button.hpp"
#include "ui/chip.hpp"
#include "ui/icons.hpp"
#include "ui/overflow.hpp"
#include "ui/states.hpp"
#include "ui/text.hpp"

namespace velto::screens::tech {

namespace css {
inline constexpr const char* TILE = "velto-tech-tile";
inline constexpr const char* TILE_ON = "velto-tech-tile-on";
inline constexpr const char* TILE_LOCKED = "velto-tech-tile-locked";
inline constexpr const char* COUNT = "velto-tech-count";
inline constexpr const char* ITEM_NAME = "velto-tech-item-name";
inline constexpr const char* RATE = "velto-tech-rate";
inline constexpr const char* CARD = "velto-tech-card";
inline constexpr const char* SECONDS = "velto-tech-seconds";
inline constexpr const char* GRID = "velto-tech-grid";
inline constexpr const char* CENTRE = "velto-tech-centre";
inline constexpr const char* DNF_PANEL = "velto-tech-dnf-panel";
inline constexpr const char* SUMMARY = "velto-tech-summary";
inline constexpr const char* TOTAL = "velto-tech-total";
inline constexpr const char* TOTAL_SMALL = "velto-tech-total-small";
inline constexpr const char* TOTAL_UNIT = "velto-tech-total-unit";
inline constexpr const char* BREAKDOWN = "velto-tech-breakdown";
inline constexpr const char* REASON = "velto-tech-reason";
inline constexpr const char* PHONE_ROW = "velto-tech-phone-row";
inline constexpr const char* PHONE_ROW_EDITING = "velto-tech-phone-row-editing";
inline constexpr const char* DOCK = "velto-tech-dock";
inline constexpr const char* STRIP = "velto-tech-strip";
inline constexpr const char* SECONDS_FIELD = "velto-tech-seconds-field";
}  // namespace css

// The technical screens' style sheet for one root unit.
std::string techCss(int rootUnit);

// The glyph of a Lucide name the logic gives; none for one this build lacks.
std::optional<ui::Glyph> techGlyph(const std::string& name);

// What the owner is asked to do.
struct DeductionsActions {
  std::function<void(const std::string& item, std::int64_t n)> add;
  std::function<void(const shared::DeductionItem& item)> editSeconds;
  std::function<void()> takeBack;  // "Vzít DNF zpět"
};

// The part of every start's work the widgets draw.
struct StartShown {
  const shared::SeatView* view = nullptr;
  const shared::SeatEntry* entry = nullptr;
  const DeductionsForm* form = nullptr;
  DeductionsState state;
};

// A tile of an occurrence item: one Tab stop, "−", the count, "+".
class Tile : public Gtk::EventBox {
 public:
  Tile(shared::DeductionItem item, std::function<void(std::int64_t)> add);
  void setCount(std::int64_t count, bool locked);

  const shared::DeductionItem& item() const { return item_; }
  ui::Button& minus() { return minus_; }
  ui::Button& plus() { return plus_; }
  const Gtk::Label& count() const { return count_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  shared::DeductionItem item_;
  std::function<void(std::int64_t)> add_;
  std::int64_t value_ = 0;
  bool locked_ = false;
  Gtk::Box row_;
  Gtk::Box text_;
  ui::Text name_;
  ui::Text rate_;
  ui::Button minus_;
  Gtk::Label count_;
  ui::Button plus_;
};

// The card of the one quick-count item: a tile's row and five steps.
class QuickCard : public Gtk::Box {
 public:
  QuickCard(shared::DeductionItem item, std::function<void(std::int64_t)> add);
  void setCount(std::int64_t count, bool locked);

  const shared::DeductionItem& item() const { return item_; }
  ui::Button& minus() { return minus_; }
  ui::Button& plus() { return plus_; }
  const Gtk::Label& count() const { return count_; }
  std::vector<std::unique_ptr<ui::Button>>& steps() { return steps_; }

 private:
  shared::DeductionItem item_;
  Gtk::Box row_;
  Gtk::Box text_;
  ui::Text name_;
  ui::Text rate_;
  ui::Button minus_;
  Gtk::Label count_;
  ui::Button plus_;
  Gtk::Box stepRow_;
  std::vector<std::unique_ptr<ui::Button>> steps_;
};

// The card of a per-second item: what is entered and "Upravit".
class SecondsCard : public Gtk::Box {
 public:
  SecondsCard(shared::DeductionItem item, std::function<void()> edit);
  void setCount(std::int64_t count, bool locked);

  const shared::DeductionItem& item() const { return item_; }
  const ui::Text& shown() const { return shown_; }
  ui::Button& edit() { return edit_; }

 private:
  shared::DeductionItem item_;
  Gtk::Box text_;
  ui::Text name_;
  ui::Text rate_;
  ui::Text shown_;
  ui::Button edit_;
};

// The centre: the start's deductions, or why there are none to enter.
class Deductions : public Gtk::ScrolledWindow {
 public:
  Deductions(const shared::SeatView& view, DeductionsActions actions);
  ~Deductions() override;
  void refresh(const StartShown& shown);
  // One column of tiles instead of two.
  void setOneColumn(bool one);

  ui::Banner& failBanner() { return fail_; }
  ui::Empty& idleState() { return idle_; }
  Gtk::Box& dnfPanel() { return dnf_; }
  ui::Button& takeBackButton() { return takeBack_; }
  std::vector<std::unique_ptr<Tile>>& tiles() { return tiles_; }
  QuickCard* quick() { return quick_.get(); }
  std::vector<std::unique_ptr<SecondsCard>>& secondsCards() { return seconds_; }
  bool fading() const { return fade_.fading(); }

 private:
  void placeTiles();

  DeductionsActions actions_;
  Gtk::Box column_;
  ui::Banner fail_;
  ui::Empty idle_;
  Gtk::Box dnf_;
  ui::Icon flag_;
  ui::Text dnfText_;
  ui::Button takeBack_;
  Gtk::Box work_;
  Gtk::Grid grid_;
  std::vector<std::unique_ptr<Tile>> tiles_;
  std::unique_ptr<QuickCard> quick_;
  std::vector<std::unique_ptr<SecondsCard>> seconds_;
  bool oneColumn_ = false;
  ui::OverflowWatch watch_;
  ui::EndFade fade_;
  sigc::connection overflow_;
};

// The summary: the start, the total, the breakdown, the state chip, and the
// two buttons. Upright it lies across the bottom.
class TechSummary : public Gtk::Box {
 public:
  TechSummary(std::function<void()> confirm, std::function<void()> dnf);
  void refresh(const StartShown& shown, bool sending);
  void setPortrait(bool portrait, bool small);

  const ui::Text& title() const { return title_; }
  const ui::Text& team() const { return team_; }
  const ui::Text& total() const { return total_; }
  Gtk::Box& breakdown() { return breakdown_; }
  ui::Chip& chip() { return chip_; }
  ui::Button& confirmButton() { return confirm_; }
  ui::Button& dnfButton() { return dnf_; }
  const ui::Text& reason() const { return reason_; }
  std::vector<std::string> breakdownTexts();

 private:
  void arrange();

  bool portrait_ = false;
  Gtk::Box start_;
  ui::Bib bib_{"?", ui::BibSize::Md};
  Gtk::Box startText_;
  ui::Text title_;
  ui::Text team_;
  Gtk::Box totalBox_;
  ui::Text totalLabel_;
  Gtk::Box totalLine_;
  ui::Text total_;
  ui::Text unit_;
  Gtk::Box breakdown_;
  std::vector<std::unique_ptr<Gtk::Box>> lines_;
  Gtk::Box chipLine_;
  ui::Chip chip_;
  Gtk::Box top_;
  Gtk::Box buttons_;
  Gtk::Grid grid_;
  ui::Button dnf_;
  ui::Button confirm_;
  ui::Text reason_;
};

}  // namespace velto::screens::tech
