/*
 * Runs the check-in screen: it reads a live CheckInView, draws it either as the tablet's strip,
 * people column and pane or as the phone's summary, body and dock, and sends the marks and
 * resolutions a person asks for. The LiveRead subscription calls onRead, which keeps the new view
 * in view_ and calls render; render picks a surface, fills the shown layout, then fills each sheet
 * that is open. Team, query and day choices live in choices_, and each change goes back through
 * render or a new read path. holds_, built from the outbox, keeps a mark or resolution from being
 * sent twice while one is on its way. The rendering_ flag stops widgets that render writes to from
 * feeding changes back. BodySplit, SearchField and EdgeFade are the layout, search and scroll-fade
 * helpers the screen is built from.
 */
#include "screens/checkin/checkin_screen.hpp"

#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <utility>

#include "ui/a11y.hpp"
#include "ui/css_text.hpp"
#include "ui/draw.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::checkin {

namespace {

using ui::addClass;
using ui::toggleClass;

using ui::css_text::cls;
using ui::css_text::px;
using ui::css_text::rule;

// Names of the surfaces_ pages; render shows them by these same strings, so a name changed here
// must match in both places.
constexpr const char* PAGE_ERROR = "error";
constexpr const char* PAGE_LOADING = "loading";
constexpr const char* PAGE_EMPTY = "empty";
constexpr const char* PAGE_TABLET = "tablet";
constexpr const char* PAGE_PHONE = "phone";
// Page names of peopleCol_ (pick or team) and phoneBody_ (teams or people), used the same way as
// the surface names above.
constexpr const char* PEOPLE_PICK = "pick";
constexpr const char* PEOPLE_TEAM = "team";
constexpr const char* BODY_TEAMS = "teams";
constexpr const char* BODY_PEOPLE = "people";
// The search icon's size in pixels; the search entry's left padding is this plus S_3 on each side,
// so typed text starts past the icon.
constexpr int SEARCH_ICON = 20;
// Style class that setProblemsIcon puts on a button when the problems icon has a tone; a rule
// below colours the icon inside it in the warn ink.
constexpr const char* WARN_ICON = "velto-ci-warn-icon";

// The screen's rules, for one root unit.
std::string screenCss(int ru) {
  using namespace ui;
  // Every font size here scales with `ru`, the root unit; for example at ru = 16 the team name is
  // 1.875 × 16 = 30 px.
  std::string out;
  // One hairline border, shared by the top bar, pane, rows, cards, summary and dock.
  const std::string line = px(1) + " solid " + color::RULE.css();
  out += rule(cls(style::SCREEN), "background-color: " + color::SHEET.css() + ";");
  out += rule(cls(style::TOP_BAR), "border-bottom: " + line + "; padding: " + px(space::S_3) + " " +
                                       px(space::S_4) + ";");
  out += rule(cls(style::PEOPLE), "padding: " + px(space::S_4) + " " + px(space::S_5) + " 0;");
  out += rule(cls(style::PANE),
              "background-color: " + color::SIDE.css() + "; border-left: " + line + ";");
  // While the pane sits below the people (portrait), its divider moves from the left edge to the
  // top; renderTablet toggles PANE_BELOW.
  out += rule(cls(style::PANE) + cls(style::PANE_BELOW),
              "border-left: none; border-top: " + line + ";");
  out += rule(cls(style::PANE_FOOT), "padding: " + px(space::S_3) + "; border-top: " + line + ";");
  out += rule(cls(style::PAD), "padding: " + px(space::S_4) + ";");
  // A team: a plain face of its own, blue while chosen.
  const std::string team = "button" + cls(style::TEAM);
  // Team buttons drop the theme's image, shadows and text shadow so that only the colours set here
  // show.
  out +=
      rule(team, "background-image: none; box-shadow: none; text-shadow: none; background-color: " +
                     color::SHEET.css() + "; color: " + color::INK.css() + "; border: " + px(1.5) +
                     " solid " + color::RULE_2.css() + "; border-radius: " + px(radius::LG) +
                     "; padding: " + px(space::S_2) + " " + px(space::S_3) + ";");
  out += rule(team + ":focus", "outline-color: " + focus::COLOR.css() +
                                   "; outline-style: solid; outline-width: " + px(focus::WIDTH) +
                                   "; outline-offset: " + px(focus::OFFSET) + ";");
  // A chosen team button turns blue through the CURRENT class.
  out += rule(team + cls(style::CURRENT), "background-color: " + color::BLUE_TINT.css() +
                                              "; border-color: " + color::BLUE.css() + ";");
  out += rule(cls(style::TEAM_NAME),
              "font-size: " + px(measure::TEAM_NAME_REM * ru) + "; font-weight: 700;");
  out += rule(cls(style::SMALL), "font-size: " + px(type::T_SM.px(ru)) + ";");
  out += rule(cls(style::ERR), "color: " + tone::ERR.ink.css() + ";");
  out += rule(cls(style::OK), "color: " + tone::OK.ink.css() + ";");
  out += rule(cls(style::STRONG), "font-weight: " + std::to_string(weight::STRONG) + ";");
  out += rule(cls(style::HEADING), "font-size: " + px(type::T_EYEBROW.px(ru)) +
                                       "; font-weight: 700; color: " + color::INK_2.css() +
                                       "; padding-top: " + px(space::S_2) + ";");
  // Headings marked err (the pane heading and card groups built with err set) override the
  // heading's ink colour.
  out += rule(cls(style::HEADING) + cls(style::ERR), "color: " + tone::ERR.ink.css() + ";");
  out += rule(cls(style::ROW), "border-bottom: " + line + "; padding: " + px(space::S_3) + " 0;");
  out += rule(cls(style::CARD), "background-color: " + color::SHEET.css() + "; border: " + line +
                                    "; border-radius: " + px(radius::LG) +
                                    "; padding: " + px(space::S_3) + ";");
  // The marks: "Přítomen" unpressed is framed and lettered in the ok colour.
  const std::string ok = cls(style::OK) + " button" + cls(css::BUTTON) + cls(css::SECONDARY);
  // Matches secondary kit buttons under an element with the OK class; unpressed they get ok ink
  // and an ok border, and pressed they are filled with the ok ink and lettered on-blue.
  out += rule(ok + ":not(" + cls(css::PRESSED) + ")",
              "color: " + tone::OK.ink.css() + "; border-color: " + tone::OK.line.css() + ";");
  out += rule(ok + cls(css::PRESSED), "background-color: " + tone::OK.ink.css() +
                                          "; border-color: " + tone::OK.ink.css() +
                                          "; color: " + color::ON_BLUE.css() + ";");
  // Leaves room for the overlaid search icon: 20 px plus two S_3 gaps.
  out +=
      rule("entry" + cls(style::SEARCH), "padding-left: " + px(SEARCH_ICON + 2 * space::S_3) + ";");
  const std::string summary = "button" + cls(style::SUMMARY);
  // The phone's summary is a flat full-width button with only a bottom rule and square corners.
  out += rule(summary,
              "background-image: none; box-shadow: none; background-color: " + color::SHEET.css() +
                  "; color: " + color::INK.css() + "; border: none; border-bottom: " + line +
                  "; border-radius: 0; padding: " + px(space::S_2) + " " + px(space::S_4) + ";");
  out += rule(cls(WARN_ICON) + " " + cls(css::ICON), "color: " + tone::WARN.ink.css() + ";");
  out += rule(cls(style::DOCK), "border-top: " + line + "; padding: " + px(space::S_3) + ";");
  return out;
}

// In GTK 3, adding a non-scrolling child to a ScrolledWindow wraps it in a Viewport; this removes
// that viewport's frame, so it has an effect only after the child is added.
void plainViewport(Gtk::ScrolledWindow& scroll) {
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroll.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
}

// A scrolling region a keyboard can reach and a reader names.
void region(Gtk::ScrolledWindow& scroll, const Glib::ustring& name, bool tabStop) {
  ui::a11y::setRole(scroll, ATK_ROLE_LANDMARK);
  ui::a11y::setName(scroll, name);
  scroll.set_can_focus(tabStop);
  scroll.set_shadow_type(Gtk::SHADOW_NONE);
}

// problemsIcon(n) picks the glyph for a count of problems; the warn class, and with it the warn
// colour, is set only when the icon has a tone.
void setProblemsIcon(ui::Button& button, std::int64_t n) {
  const ProblemsIcon icon = problemsIcon(n);
  button.setIcon(glyphNamed(icon.icon));
  toggleClass(button, WARN_ICON, icon.tone.has_value());
}

}  // namespace

// -------------------------------------------------------------- BodySplit ---

BodySplit::BodySplit(Gtk::Widget& first, Gtk::Widget& second)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), first_(first), second_(second) {
  // The people take all spare width, and the pane keeps a fixed width request of PANE_WIDTH.
  pack_start(first_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(second_, Gtk::PACK_SHRINK);
  second_.set_size_request(measure::PANE_WIDTH, -1);
}

// Repeated calls with the same value do nothing. When stacked, the pane drops its width request so
// it can span the full width below the people.
void BodySplit::setStacked(bool stacked) {
  if (stacked == stacked_) return;
  stacked_ = stacked;
  set_orientation(stacked ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL);
  second_.set_size_request(stacked ? -1 : measure::PANE_WIDTH, -1);
  queue_resize();
}

// Replaces the box's own placement of the two children with fixed rules, side by side or stacked.
void BodySplit::on_size_allocate(Gtk::Allocation& allocation) {
  // The box places itself (and its style's node) first; the split then
  // places the two regions its own way.
  Gtk::Box::on_size_allocate(allocation);
  const int x = allocation.get_x();
  const int y = allocation.get_y();
  const int w = allocation.get_width();
  const int h = allocation.get_height();
  if (!stacked_) {
    // Narrower than both need only for the frame before the window's layout
    // turns to the phone's: the regions keep their least widths and the
    // pane is cut at the edge.
    int firstMin = 0;
    int firstNatural = 0;
    first_.get_preferred_width(firstMin, firstNatural);
    // Example: w = 1000 gives people 620 and a pane at x + 620 that is 380 wide. With w = 500 and
    // a people minimum of 300, the people get 300 and the pane runs from 300 to 680, past the
    // edge.
    const int people = std::max(w - measure::PANE_WIDTH, firstMin);
    Gtk::Allocation a(x, y, people, h);
    Gtk::Allocation b(x + people, y, measure::PANE_WIDTH, h);
    first_.size_allocate(a);
    second_.size_allocate(b);
    return;
  }
  // The pane below takes what it needs, up to its share; the people the rest.
  int minimum = 0;
  int natural = 0;
  // The pane's natural height comes from paneScroll_, which propagates its content's natural
  // height.
  second_.get_preferred_height_for_width(w, minimum, natural);
  // Example: h = 800 gives a cap of 352. A pane with natural height 500 and minimum 200 gets 352,
  // and the people get the other 448. Because the lower bound is min(minimum, cap), the pane never
  // goes past the cap even when its minimum is larger, and std::clamp always gets bounds in order.
  const int cap = static_cast<int>(std::floor(h * measure::PANE_SHARE));
  const int pane = std::clamp(natural, std::min(minimum, cap), cap);
  Gtk::Allocation a(x, y, w, h - pane);
  Gtk::Allocation b(x, y + h - pane, w, pane);
  first_.size_allocate(a);
  second_.size_allocate(b);
}

// ------------------------------------------------------------ SearchField ---

SearchField::SearchField() : icon_(ui::Glyph::Search, SEARCH_ICON) {
  // The entry gets the well look plus the search class that pads its left side for the icon.
  addClass(entry_, ui::css::WELL);
  addClass(entry_, style::SEARCH);
  entry_.set_placeholder_text(std::string(SEARCH));
  entry_.set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
  ui::a11y::setName(entry_, std::string(SEARCH));
  overlay_.add(entry_);
  icon_.set_halign(Gtk::ALIGN_START);
  icon_.set_valign(Gtk::ALIGN_CENTER);
  icon_.set_margin_start(ui::space::S_3);
  overlay_.add_overlay(icon_);
  // Clicks pass through the icon to the entry beneath it.
  overlay_.set_overlay_pass_through(icon_, true);
  addClass(icon_, ui::css::INK_3);
  pack_start(overlay_, Gtk::PACK_EXPAND_WIDGET);
}

// --------------------------------------------------------------- EdgeFade ---

EdgeFade::EdgeFade(Gtk::ScrolledWindow& region, bool sideways, int px, const ui::Rgba& face)
    : region_(region), sideways_(sideways), px_(px), face_(face) {
  // Connected after the region's own drawing (the `true` argument), so the gradient is painted
  // over the scrolled content. Returning false lets later handlers still run.
  draw_ = region_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) {
        if (!fading()) return false;
        const double w = region_.get_allocated_width();
        const double h = region_.get_allocated_height();
        // The face colour's channels run 0–255 and cairo wants 0–1. The gradient goes from fully
        // clear to the face's own alpha across the last px_ pixels of the right or bottom edge.
        const double r = face_.r / 255.0;
        const double g = face_.g / 255.0;
        const double b = face_.b / 255.0;
        Cairo::RefPtr<Cairo::LinearGradient> fade =
            sideways_ ? Cairo::LinearGradient::create(w - px_, 0, w, 0)
                      : Cairo::LinearGradient::create(0, h - px_, 0, h);
        fade->add_color_stop_rgba(0, r, g, b, 0);
        fade->add_color_stop_rgba(1, r, g, b, face_.alpha);
        cr->set_source(fade);
        if (sideways_) {
          cr->rectangle(w - px_, 0, px_, h);
        } else {
          cr->rectangle(0, h - px_, w, px_);
        }
        cr->fill();
        return false;
      },
      true);
  auto adjustment = sideways_ ? region_.get_hadjustment() : region_.get_vadjustment();
  // Redraws when the scroll bounds or page size change and when the position moves, so the fade
  // appears and disappears as the end comes into view.
  changed_ = adjustment->signal_changed().connect([this] { region_.queue_draw(); });
  moved_ = adjustment->signal_value_changed().connect([this] { region_.queue_draw(); });
}

// The handlers capture `this`; disconnecting them stops the region's signals from calling into a
// destroyed fade.
EdgeFade::~EdgeFade() {
  draw_.disconnect();
  changed_.disconnect();
  moved_.disconnect();
}

// True while content remains past the visible end, allowing 1 px of slack. Example: upper 1000 and
// page 400 fade at value 598 (998 < 999) but not at 599.
bool EdgeFade::fading() const {
  auto adjustment = sideways_ ? region_.get_hadjustment() : region_.get_vadjustment();
  return adjustment->get_value() + adjustment->get_page_size() < adjustment->get_upper() - 1;
}

// ---------------------------------------------------------- CheckInScreen ---

CheckInScreen::CheckInScreen(platform::Executor& clock, live::LiveReader& reader, SendCommand send,
                             const live::ClientState& state)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      clock_(clock),
      reader_(reader),
      send_(std::move(send)),
      state_(state),
      holds_(checkInHolds(state.outbox)),
      error_(std::exception_ptr()),
      emptyDay_(std::string(EMPTY_DAY_TITLE), std::string(EMPTY_DAY_TEXT), ui::Glyph::Users),
      tablet_(Gtk::ORIENTATION_VERTICAL),
      top_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
      tabletDay_(std::string(DAY_SWITCH), {}, ""),
      stripBox_(Gtk::ORIENTATION_HORIZONTAL),
      strip_(Gtk::ORIENTATION_HORIZONTAL, false),
      pickTeam_(std::string(PICK_TEAM_TITLE), std::string(PICK_TEAM_TEXT), ui::Glyph::ListChecks),
      teamSection_(Gtk::ORIENTATION_VERTICAL, ATK_ROLE_SECTION),
      head_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_4),
      headText_(Gtk::ORIENTATION_VERTICAL, ui::space::S_1),
      allPresent_({}, ui::ButtonVariant::Primary, ui::ButtonSize::Lg),
      peopleHead_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
      peopleList_(Gtk::ORIENTATION_VERTICAL, std::string(PEOPLE_LIST)),
      pane_(Gtk::ORIENTATION_VERTICAL, ATK_ROLE_LANDMARK),
      paneBody_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      paneNothing_(std::string(NOTHING_TITLE), std::string(NOTHING_TEXT), ui::Glyph::CircleCheck),
      paneFoot_(Gtk::ORIENTATION_VERTICAL),
      paneDayButton_({}, ui::ButtonVariant::Secondary, ui::ButtonSize::Sm),
      split_(peopleCol_, pane_),
      phone_(Gtk::ORIENTATION_VERTICAL),
      summaryContent_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
      summaryText_(Gtk::ORIENTATION_VERTICAL, ui::space::S_1),
      summaryChevron_(ui::Glyph::ChevronRight),
      phonePick_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      phoneDay_(std::string(DAY_SWITCH), {}, ""),
      phoneTeamsBox_(Gtk::ORIENTATION_VERTICAL),
      phoneTeams_(Gtk::ORIENTATION_VERTICAL, true),
      phoneNoMatch_(std::string(NO_MATCH_TITLE), std::string(NO_MATCH), ui::Glyph::Search),
      phonePeople_(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
      dock_(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
      dockTeam_(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
      dockRow_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2),
      teamProblems_({}, ui::ButtonVariant::Secondary, ui::ButtonSize::Md),
      searchTeam_({}, ui::ButtonVariant::Secondary, ui::ButtonSize::Md),
      phoneAllPresent_({}, ui::ButtonVariant::Primary, ui::ButtonSize::Lg),
      dockDay_({}, ui::ButtonVariant::Secondary, ui::ButtonSize::Md),
      daySheetBox_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      daySheetEmpty_(std::string(NOTHING_TITLE), std::string(NOTHING_TEXT), ui::Glyph::CircleCheck),
      daySheetEmptyPhone_(std::string(NOTHING_TITLE), std::string(NOTHING_TEXT),
                          ui::Glyph::ListChecks),
      daySheet_(clock, [this] { daySheet_.setOpen(false, *this); }),
      teamSheetBox_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      sheetDay_(std::string(DAY_SWITCH), {}, ""),
      sheetDayButton_({}, ui::ButtonVariant::Secondary, ui::ButtonSize::Md),
      sheetTeams_(Gtk::ORIENTATION_VERTICAL, true),
      teamSheet_(
          clock, [this] { teamSheet_.setOpen(false, *this); }, ui::SheetSide::Bottom),
      teamProblemsBox_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      teamProblemsNone_(std::string(NO_ENTRIES)),
      teamProblemsSheet_(
          clock, [this] { teamProblemsSheet_.setOpen(false, *this); }, ui::SheetSide::Bottom),
      personBox_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      personHint_(std::string(SWIPE_HINT)),
      sheetPresent_(std::string(PRESENT), ui::ButtonVariant::Secondary, ui::ButtonSize::Lg),
      sheetNoShow_(std::string(NO_SHOW), ui::ButtonVariant::Danger, ui::ButtonSize::Lg),
      sheetCancel_(std::string(CANCEL), ui::ButtonVariant::Quiet, ui::ButtonSize::Lg),
      personSheetLayer_(
          clock,
          [this] {
            personSheet_.reset();
            personSheetLayer_.setOpen(false, *this);
          },
          ui::SheetSide::Bottom),
      unscratch_([this] { unscratch_.setOpen(false, *this); }),
      phoneWatch_(*this),
      portraitWatch_(*this, ui::PORTRAIT_QUERY),
      context_(*this, statusContext(nullptr)),
      notice_(*this),
      style_(Gtk::CssProvider::create()) {
  // The provider applies to the whole default screen, not only this widget, so the destructor
  // removes it again.
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), style_,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  loadStyle();
  addClass(*this, style::SCREEN);
  set_vexpand(true);
  set_hexpand(true);

  // Reading states.
  error_.setOnRetry([this] {
    // Retry turns the read off and on. Before read_ exists (it is made at the end of this
    // constructor) the button does nothing.
    if (!read_) return;
    read_->setEnabled(false);
    read_->setEnabled(true);
  });
  // Only the page shown asks for room: the tablet's measures must not widen
  // the phone.
  for (Gtk::Stack* stack : {&surfaces_, &peopleCol_, &phoneBody_}) {
    stack->set_hhomogeneous(false);
    stack->set_vhomogeneous(false);
  }
  surfaces_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  surfaces_.add(error_, PAGE_ERROR);
  surfaces_.add(loading_, PAGE_LOADING);
  surfaces_.add(emptyDay_, PAGE_EMPTY);
  surfaces_.add(tablet_, PAGE_TABLET);
  surfaces_.add(phone_, PAGE_PHONE);
  // The error and empty-day states sit centred on their pages rather than stretched.
  for (Gtk::Widget* state : std::initializer_list<Gtk::Widget*>{&error_, &emptyDay_}) {
    state->set_valign(Gtk::ALIGN_CENTER);
    state->set_halign(Gtk::ALIGN_CENTER);
  }
  pack_start(surfaces_, Gtk::PACK_EXPAND_WIDGET);

  // Tablet: the top bar.
  addClass(top_, style::TOP_BAR);
  tabletSearch_.set_size_request(measure::SEARCH_WIDTH, -1);
  tabletSearch_.set_valign(Gtk::ALIGN_CENTER);
  tabletDay_.set_valign(Gtk::ALIGN_CENTER);
  // The box holds either the chips or the no-match label. renderTablet may fix its height when the
  // strip empties.
  stripBox_.pack_start(strip_, Gtk::PACK_SHRINK);
  stripBox_.pack_start(stripNoMatch_, Gtk::PACK_SHRINK);
  stripNoMatch_.set_text(std::string(NO_MATCH));
  stripNoMatch_.set_valign(Gtk::ALIGN_CENTER);
  stripNoMatch_.set_ellipsize(Pango::ELLIPSIZE_END);
  addClass(stripNoMatch_, ui::css::INK_2);
  stripScroll_.add(stripBox_);
  // The strip scrolls only sideways and never grows tall to show a scrollbar.
  stripScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  stripScroll_.set_overlay_scrolling(true);
  stripScroll_.set_shadow_type(Gtk::SHADOW_NONE);
  // The strip's scroller itself takes no focus; the keyboard reaches the chips and moves between
  // them with the arrow keys.
  stripScroll_.set_can_focus(false);
  ui::a11y::setRole(stripScroll_, ATK_ROLE_LANDMARK);
  ui::a11y::setName(stripScroll_, std::string(TEAMS_REGION));
  plainViewport(stripScroll_);
  top_.pack_start(tabletDay_, Gtk::PACK_SHRINK);
  top_.pack_start(tabletSearch_, Gtk::PACK_SHRINK);
  top_.pack_start(stripScroll_, Gtk::PACK_EXPAND_WIDGET);
  strip_.onChoose = [this](const std::string& team) { chooseTeam(team); };
  // Pairs with revealChosenChip: that method sets revealPending_ and queues an allocation, and
  // this handler, run after the box is laid out, scrolls to the chip once its new place is known.
  reveal_ = stripBox_.signal_size_allocate().connect(
      [this](Gtk::Allocation&) {
        if (revealPending_) revealNow();
      },
      true);
  // Left and right arrows step over the strip's enabled chips; at either end they scroll
  // stripScroll_ instead.
  keys_.push_back(stepWithArrows(
      stripBox_, [this] { return enabledButtons(strip_); }, stripScroll_, true));

  // Tablet: the people column.
  teamName_.set_xalign(0);
  teamName_.set_line_wrap(true);
  addClass(teamName_, style::TEAM_NAME);
  teamSummaryLabel_.set_xalign(0);
  teamSummaryLabel_.set_line_wrap(true);
  addClass(teamSummaryLabel_, ui::css::INK_2);
  headText_.pack_start(teamName_, Gtk::PACK_SHRINK);
  headText_.pack_start(teamSummaryLabel_, Gtk::PACK_SHRINK);
  allPresent_.setIcon(ui::Glyph::UserRoundCheck);
  allPresent_.signalPress().connect([this] { markAllPresent(); });
  allPresent_.set_valign(Gtk::ALIGN_CENTER);
  head_.pack_start(headText_, Gtk::PACK_EXPAND_WIDGET);
  head_.pack_start(allPresent_, Gtk::PACK_SHRINK);
  peopleHeading_.set_xalign(0);
  addClass(peopleHeading_, style::HEADING);
  peopleHint_.set_text(std::string(PEOPLE_HINT));
  peopleHint_.set_xalign(1);
  peopleHint_.set_ellipsize(Pango::ELLIPSIZE_END);
  addClass(peopleHint_, style::SMALL);
  addClass(peopleHint_, ui::css::INK_3);
  peopleHead_.pack_start(peopleHeading_, Gtk::PACK_SHRINK);
  peopleHead_.pack_end(peopleHint_, Gtk::PACK_EXPAND_WIDGET);
  peopleHead_.set_margin_top(ui::space::S_4);
  peopleScroll_.add(peopleList_);
  peopleScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // Unlike the strip, the people region is a tab stop.
  region(peopleScroll_, std::string(PEOPLE_REGION), true);
  plainViewport(peopleScroll_);
  keys_.push_back(stepWithArrows(
      peopleScroll_, [this] { return enabledButtons(peopleList_); }, peopleScroll_, false));
  teamSection_.set_spacing(0);
  addClass(teamSection_, style::PEOPLE);
  teamSection_.pack_start(head_, Gtk::PACK_SHRINK);
  teamSection_.pack_start(peopleHead_, Gtk::PACK_SHRINK);
  teamSection_.pack_start(peopleScroll_, Gtk::PACK_EXPAND_WIDGET);
  pickTeam_.set_valign(Gtk::ALIGN_CENTER);
  pickTeam_.set_halign(Gtk::ALIGN_CENTER);
  peopleCol_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  peopleCol_.add(pickTeam_, PEOPLE_PICK);
  peopleCol_.add(teamSection_, PEOPLE_TEAM);

  // Tablet: the pane.
  addClass(pane_, style::PANE);
  ui::a11y::setName(pane_, std::string(PANE));
  paneHeading_.set_xalign(0);
  addClass(paneHeading_, style::HEADING);
  // The pane heading always uses the err colour; it appears only when no team is chosen and the
  // day has problems.
  addClass(paneHeading_, style::ERR);
  paneNoEntries_.set_text(std::string(NO_ENTRIES));
  paneNoEntries_.set_xalign(0);
  paneNoEntries_.set_line_wrap(true);
  addClass(paneNoEntries_, ui::css::INK_2);
  paneBody_.pack_start(paneHeading_, Gtk::PACK_SHRINK);
  paneBody_.pack_start(paneCards_, Gtk::PACK_SHRINK);
  paneBody_.pack_start(paneNoEntries_, Gtk::PACK_SHRINK);
  paneBody_.pack_start(paneNothing_, Gtk::PACK_SHRINK);
  addClass(paneBody_, style::PAD);
  paneScroll_.add(paneBody_);
  paneScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // Lets the pane's scroller report its content's natural height, which BodySplit uses to size the
  // stacked pane.
  paneScroll_.set_propagate_natural_height(true);
  region(paneScroll_, std::string(DAY_PROBLEMS), true);
  plainViewport(paneScroll_);
  paneCards_.onAction = [this](const std::string& entry, EntryAction action) {
    act(entry, action);
  };
  paneDayButton_.setBlock(true);
  // Open first, then render: render fills a sheet only while it is shown.
  paneDayButton_.signalPress().connect([this] {
    daySheet_.setOpen(true, *this);
    render();
  });
  addClass(paneFoot_, style::PANE_FOOT);
  paneFoot_.pack_start(paneDayButton_, Gtk::PACK_SHRINK);
  pane_.pack_start(paneScroll_, Gtk::PACK_EXPAND_WIDGET);
  pane_.pack_start(paneFoot_, Gtk::PACK_SHRINK);
  tablet_.pack_start(top_, Gtk::PACK_SHRINK);
  tablet_.pack_start(split_, Gtk::PACK_EXPAND_WIDGET);

  // Phone: the summary.
  addClass(summary_, style::SUMMARY);
  summary_.set_size_request(-1, measure::SUMMARY_MIN_HEIGHT);
  summaryTitle_.set_xalign(0);
  summaryTitle_.set_ellipsize(Pango::ELLIPSIZE_END);
  addClass(summaryTitle_, style::STRONG);
  summaryLine_.set_xalign(0);
  summaryLine_.set_line_wrap(true);
  addClass(summaryLine_, style::SMALL);
  addClass(summaryLine_, ui::css::INK_2);
  summaryText_.pack_start(summaryTitle_, Gtk::PACK_SHRINK);
  summaryText_.pack_start(summaryLine_, Gtk::PACK_SHRINK);
  summaryText_.pack_start(summaryBar_, Gtk::PACK_SHRINK);
  summaryContent_.pack_start(summaryText_, Gtk::PACK_EXPAND_WIDGET);
  summaryChevron_.set_valign(Gtk::ALIGN_CENTER);
  summaryContent_.pack_end(summaryChevron_, Gtk::PACK_SHRINK);
  summary_.add(summaryContent_);
  // Tapping the summary opens the team sheet the same way.
  summary_.signal_clicked().connect([this] {
    teamSheet_.setOpen(true, *this);
    render();
  });

  // Phone: the body without a team.
  phoneTeamsBox_.pack_start(phoneTeams_, Gtk::PACK_SHRINK);
  phoneTeamsBox_.pack_start(phoneNoMatch_, Gtk::PACK_SHRINK);
  addClass(phoneTeamsBox_, style::PAD);
  phoneTeamsScroll_.add(phoneTeamsBox_);
  phoneTeamsScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  region(phoneTeamsScroll_, std::string(TEAM_LIST), true);
  plainViewport(phoneTeamsScroll_);
  phoneTeams_.onChoose = [this](const std::string& team) { chooseTeam(team); };
  keys_.push_back(stepWithArrows(
      phoneTeamsScroll_, [this] { return enabledButtons(phoneTeams_); }, phoneTeamsScroll_, false));
  phoneDay_.setBlock(true);
  phoneDay_.set_margin_start(ui::space::S_4);
  phoneDay_.set_margin_end(ui::space::S_4);
  phoneSearch_.set_margin_start(ui::space::S_4);
  phoneSearch_.set_margin_end(ui::space::S_4);
  phonePick_.set_margin_top(ui::space::S_3);
  phonePick_.pack_start(phoneDay_, Gtk::PACK_SHRINK);
  phonePick_.pack_start(phoneSearch_, Gtk::PACK_SHRINK);
  phonePick_.pack_start(phoneTeamsScroll_, Gtk::PACK_EXPAND_WIDGET);

  // Phone: the body with a team.
  addClass(phonePeople_, style::PAD);
  phonePeopleScroll_.add(phonePeople_);
  phonePeopleScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  region(phonePeopleScroll_, std::string(PEOPLE_REGION), true);
  plainViewport(phonePeopleScroll_);
  keys_.push_back(stepWithArrows(
      phonePeopleScroll_, [this] { return enabledButtons(phonePeople_); }, phonePeopleScroll_,
      false));
  // The phone's body shows the team picker or, once a team is chosen, its people.
  phoneBody_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  phoneBody_.add(phonePick_, BODY_TEAMS);
  phoneBody_.add(phonePeopleScroll_, BODY_PEOPLE);

  // Phone: the dock.
  addClass(dock_, style::DOCK);
  teamProblems_.setBlock(true);
  // The dock's three buttons open the team's problems, the team sheet and the day sheet, each
  // followed by a render to fill it.
  teamProblems_.signalPress().connect([this] {
    teamProblemsSheet_.setOpen(true, *this);
    render();
  });
  searchTeam_.setIcon(ui::Glyph::Search);
  searchTeam_.setAccessibleLabel(std::string(SEARCH_AND_CHANGE));
  searchTeam_.signalPress().connect([this] {
    teamSheet_.setOpen(true, *this);
    render();
  });
  dockRow_.pack_start(teamProblems_, Gtk::PACK_EXPAND_WIDGET);
  dockRow_.pack_start(searchTeam_, Gtk::PACK_SHRINK);
  phoneAllPresent_.setIcon(ui::Glyph::UserRoundCheck);
  phoneAllPresent_.setBlock(true);
  phoneAllPresent_.signalPress().connect([this] { markAllPresent(); });
  dockTeam_.pack_start(dockRow_, Gtk::PACK_SHRINK);
  dockTeam_.pack_start(phoneAllPresent_, Gtk::PACK_SHRINK);
  dockDay_.setBlock(true);
  dockDay_.signalPress().connect([this] {
    daySheet_.setOpen(true, *this);
    render();
  });
  dock_.pack_start(dockTeam_, Gtk::PACK_SHRINK);
  dock_.pack_start(dockDay_, Gtk::PACK_SHRINK);
  phone_.pack_start(summary_, Gtk::PACK_SHRINK);
  phone_.pack_start(phoneBody_, Gtk::PACK_EXPAND_WIDGET);
  phone_.pack_start(dock_, Gtk::PACK_SHRINK);

  // The whole-day sheet.
  daySheetBox_.pack_start(daySheetEmpty_, Gtk::PACK_SHRINK);
  daySheetBox_.pack_start(daySheetEmptyPhone_, Gtk::PACK_SHRINK);
  daySheetBox_.pack_start(daySheetCards_, Gtk::PACK_SHRINK);
  daySheetCards_.onAction = [this](const std::string& entry, EntryAction action) {
    act(entry, action);
  };
  daySheet_.setContent(daySheetBox_);
  // Everything is shown once here; render then hides what it does not need.
  daySheetBox_.show_all();

  // The phone's team sheet.
  sheetDay_.setBlock(true);
  sheetDayButton_.setBlock(true);
  // From the team sheet, the day button swaps one sheet for the other.
  sheetDayButton_.signalPress().connect([this] {
    teamSheet_.setOpen(false, *this);
    daySheet_.setOpen(true, *this);
    render();
  });
  // Choosing a team in the sheet also closes the sheet.
  sheetTeams_.onChoose = [this](const std::string& team) {
    chooseTeam(team);
    teamSheet_.setOpen(false, *this);
  };
  teamSheetBox_.pack_start(sheetDay_, Gtk::PACK_SHRINK);
  teamSheetBox_.pack_start(sheetSearch_, Gtk::PACK_SHRINK);
  teamSheetBox_.pack_start(sheetDayButton_, Gtk::PACK_SHRINK);
  teamSheetBox_.pack_start(sheetTeams_, Gtk::PACK_SHRINK);
  // At the list's ends the arrow keys scroll the sheet's own scroller.
  keys_.push_back(stepWithArrows(
      sheetTeams_, [this] { return enabledButtons(sheetTeams_); }, teamSheet_.scroller(), false));
  teamSheet_.setTitle(std::string(TEAM_SHEET));
  teamSheet_.setContent(teamSheetBox_);
  teamSheetBox_.show_all();

  // The phone's sheet of the team's přihlášky.
  teamProblemsNone_.set_xalign(0);
  teamProblemsNone_.set_line_wrap(true);
  teamProblemsBox_.pack_start(teamProblemsCards_, Gtk::PACK_SHRINK);
  teamProblemsBox_.pack_start(teamProblemsNone_, Gtk::PACK_SHRINK);
  teamProblemsCards_.onAction = [this](const std::string& entry, EntryAction action) {
    act(entry, action);
  };
  teamProblemsSheet_.setContent(teamProblemsBox_);
  teamProblemsBox_.show_all();

  // The person sheet.
  personHint_.set_xalign(0);
  personHint_.set_line_wrap(true);
  addClass(personHint_, ui::css::INK_2);
  sheetPresent_.setIcon(ui::Glyph::Check);
  sheetNoShow_.setIcon(ui::Glyph::X);
  for (ui::Button* b : {&sheetPresent_, &sheetNoShow_, &sheetCancel_}) b->setBlock(true);
  addClass(sheetPresent_, style::OK);
  // Each mark button marks the sheet's person if there is one, then clears personSheet_ and closes
  // the layer. Cancel only clears and closes.
  sheetPresent_.signalPress().connect([this] {
    if (personSheet_) mark(*personSheet_, "present");
    personSheet_.reset();
    personSheetLayer_.setOpen(false, *this);
  });
  sheetNoShow_.signalPress().connect([this] {
    if (personSheet_) mark(*personSheet_, "no_show");
    personSheet_.reset();
    personSheetLayer_.setOpen(false, *this);
  });
  sheetCancel_.signalPress().connect([this] {
    personSheet_.reset();
    personSheetLayer_.setOpen(false, *this);
  });
  personBox_.pack_start(personHint_, Gtk::PACK_SHRINK);
  personBox_.pack_start(sheetPresent_, Gtk::PACK_SHRINK);
  personBox_.pack_start(sheetNoShow_, Gtk::PACK_SHRINK);
  personBox_.pack_start(sheetCancel_, Gtk::PACK_SHRINK);
  personSheetLayer_.setContent(personBox_);
  personBox_.show_all();

  // The return confirmation.
  unscratch_.setLabels(std::string(UNSCRATCH_CONFIRM), std::string(CANCEL));
  // The entry is looked up again by id in the current view, since the view may have changed while
  // the dialog was open. Nothing is sent if the entry is gone or a resolution for it is already on
  // its way.
  unscratch_.setOnConfirm([this] {
    unscratch_.setOpen(false, *this);
    const shared::CheckInEntry* entry = entryOf(unscratchEntry_);
    if (!entry || (holds_.resolving && holds_.resolving(*entry))) return;
    const CommandDraft draft = unscratchCommand(*entry);
    send_(draft.type, draft.data);
  });

  // Fades at the ends of what scrolls.
  fades_.push_back(
      std::make_unique<EdgeFade>(stripScroll_, true, measure::STRIP_FADE, ui::color::SHEET));
  fades_.push_back(
      std::make_unique<EdgeFade>(peopleScroll_, false, measure::PEOPLE_FADE, ui::color::SHEET));
  fades_.push_back(
      std::make_unique<EdgeFade>(paneScroll_, false, measure::PANE_FADE, ui::color::SIDE));
  fades_.push_back(std::make_unique<EdgeFade>(phoneTeamsScroll_, false, measure::TEAM_LIST_FADE,
                                              ui::color::SHEET));

  // All three search fields feed the same query. render writes the query back into them with
  // set_text, which emits changed; the rendering_ check keeps that write from reaching setQuery.
  for (Gtk::Entry* entry : {static_cast<Gtk::Entry*>(&tabletSearch_.entry()),
                            static_cast<Gtk::Entry*>(&phoneSearch_.entry()),
                            static_cast<Gtk::Entry*>(&sheetSearch_.entry())}) {
    entry->signal_changed().connect([this, entry] {
      if (!rendering_) setQuery(entry->get_text());
    });
  }
  // The three day switches share chooseDay, which ignores changes made during a render.
  for (ui::Segmented* days : {&tabletDay_, &phoneDay_, &sheetDay_}) {
    days->signalChanged().connect([this](const std::string& day) { chooseDay(day); });
  }
  // Crossing the phone or portrait threshold redraws, which can switch surfaces.
  phoneWatch_.signalChanged().connect([this](bool) { render(); });
  portraitWatch_.signalChanged().connect([this](bool) { render(); });

  // show_all comes before render so that render's hide and show choices are the last word.
  show_all();
  render();

  // The read is made last, once every widget exists, starting with the day path built from an
  // empty day; each update calls onRead.
  read_ = std::make_unique<live::LiveRead<shared::CheckInView>>(clock_, reader_, readPath(""),
                                                                state_.position);
  readSub_ = read_->subscribe([this] { onRead(); });
}

CheckInScreen::~CheckInScreen() {
  // Cuts every handler that captures `this`. The subscription is dropped before the read it
  // belongs to, and the CSS provider added in the constructor is removed.
  for (auto& key : keys_) key.disconnect();
  reveal_.disconnect();
  media_.disconnect();
  readSub_.reset();
  read_.reset();
  Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), style_);
}

// The minimum width is capped at NARROWEST, so the screen fits a 320 px phone even when its
// children ask for more; the natural width is raised to at least that minimum.
void CheckInScreen::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  minimum = std::min(minimum, measure::NARROWEST);
  natural = std::max(natural, minimum);
}

void CheckInScreen::loadStyle() {
  // The root unit comes from the window's media when there is one, else the default. The CSS is
  // rebuilt only when the unit changes.
  const ui::WindowMedia* media = ui::WindowMedia::of(*this);
  const int rootUnit = media ? media->rootUnit() : ui::ROOT_UNIT;
  if (rootUnit == styleRootUnit_) return;
  styleRootUnit_ = rootUnit;
  style_->load_from_data(screenCss(rootUnit));
}

// A new client state brings new holds and a new read position, then a redraw.
void CheckInScreen::setState(const live::ClientState& state) {
  state_ = state;
  holds_ = checkInHolds(state.outbox);
  if (read_) read_->setPosition(state.position);
  render();
}

void CheckInScreen::onRead() {
  std::shared_ptr<const shared::CheckInView> view = read_->view();
  // Only a new view pointer changes choices. startsAfresh decides whether the team, query and open
  // sheets are dropped, and a chosen team missing from the new view is cleared.
  if (view && view != view_) {
    if (startsAfresh(shownDay_, *view)) {
      choices_.team.reset();
      choices_.query.clear();
      closeSheets();
    }
    shownDay_ = view->day;
    view_ = std::move(view);
    if (!chosenTeam(*view_, choices_.team)) choices_.team.reset();
  }
  // The status context and notice are updated on every read, even with no new view.
  context_.set(statusContext(view_.get()));
  // With a view on screen, a read error only shows the notice; the error page is filled only when
  // there is no view at all.
  notice_.set(view_ && read_->error() != nullptr);
  if (!view_ && read_->error()) error_.setError(read_->error());
  render();
}

// Clears the person sheet's target, then closes only the sheets and dialogs that are open.
void CheckInScreen::closeSheets() {
  personSheet_.reset();
  for (ui::Sheet* sheet : {&daySheet_, &teamSheet_, &teamProblemsSheet_, &personSheetLayer_}) {
    if (sheet->shown()) sheet->setOpen(false, *this);
  }
  if (handoff_ && handoff_->dialog.shown()) handoff_->dialog.close();
  if (unscratch_.shown()) unscratch_.close();
}

std::map<std::string, std::string> CheckInScreen::teamNames(const shared::CheckInView& view) const {
  std::map<std::string, std::string> out;
  // Maps a team id to its name; if an id repeats, the later team's name wins.
  for (const auto& team : view.teams) out[team.team] = team.name;
  return out;
}

// Returns null when there is no view or the id is unknown; callers use this as their check before
// acting.
const shared::CheckInEntry* CheckInScreen::entryOf(const std::string& entry) const {
  if (!view_) return nullptr;
  auto it = view_->entries.find(entry);
  return it == view_->entries.end() ? nullptr : &it->second;
}

void CheckInScreen::render() {
  // render can be reached again from inside itself through widget signals; the flag makes those
  // nested calls return at once.
  if (rendering_) return;
  rendering_ = true;
  const bool phone = phoneWatch_.matches();
  const bool portrait = portraitWatch_.matches();
  const Surface before = surface_;
  surface_ = surfaceFor(view_.get(), read_ && read_->error() != nullptr, phone, portrait);
  // A turned window has a strip of another width.
  if (surface_ != before && choices_.team) revealChosenChip();
  switch (surface_) {
    case Surface::Error:
      surfaces_.set_visible_child(PAGE_ERROR);
      break;
    case Surface::Loading:
      surfaces_.set_visible_child(PAGE_LOADING);
      break;
    case Surface::EmptyDay:
      surfaces_.set_visible_child(PAGE_EMPTY);
      break;
    // The phone and tablet cases dereference view_, so surfaceFor is relied on to choose them only
    // when a view is present.
    case Surface::Phone:
      renderPhone(*view_);
      surfaces_.set_visible_child(PAGE_PHONE);
      break;
    case Surface::Tablet:
    case Surface::TabletPortrait:
      renderTablet(*view_, portrait);
      surfaces_.set_visible_child(PAGE_TABLET);
      break;
  }
  if (view_) {
    if (daySheet_.shown()) renderDaySheet(*view_, phone);
    if (teamSheet_.shown()) renderTeamSheet(*view_);
    if (teamProblemsSheet_.shown()) renderTeamProblems(*view_);
    // Each open sheet is filled; the person sheet always gets its check, which returns early when
    // no person is open.
    renderPersonSheet(*view_);
  }
  rendering_ = false;
}

void CheckInScreen::renderDays(ui::Segmented& days, const shared::CheckInView& view) {
  std::vector<ui::SegmentedOption> options;
  // One option per day of the view, labelled by its date; the switch is hidden when there is only
  // one day.
  for (const auto& day : view.days) options.push_back({day.id, dayLabel(day.date), std::nullopt});
  days.setOptions(options);
  days.setValue(view.day);
  days.set_visible(view.days.size() > 1);
}

void CheckInScreen::renderTablet(const shared::CheckInView& view, bool portrait) {
  renderDays(tabletDay_, view);
  // The text is written only when it differs, so text the user just typed is not written back over
  // itself.
  if (tabletSearch_.entry().get_text() != choices_.query) {
    tabletSearch_.entry().set_text(choices_.query);
  }
  const std::vector<shared::CheckInTeam> shown = filterTeams(view.teams, choices_.query);
  // The bar keeps its height when the strip has nothing to show.
  if (shown.empty() && strip_.get_visible() && strip_.get_allocated_height() > 1) {
    stripBox_.set_size_request(-1, strip_.get_allocated_height());
  }
  // A chosen team whose chip moved to another group is brought into sight again.
  if (strip_.update(checkInGroups(shown), choices_.team) && choices_.team) revealChosenChip();
  strip_.set_visible(!shown.empty());
  stripNoMatch_.set_visible(shown.empty());

  // Portrait stacks the pane below the people, moves its divider to the top, stacks the head,
  // widens the all-present button and sets the cards two abreast instead of one.
  split_.setStacked(portrait);
  toggleClass(pane_, style::PANE_BELOW, portrait);
  head_.set_orientation(portrait ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL);
  allPresent_.setBlock(portrait);
  const int columns = portrait ? 2 : 1;

  const shared::CheckInTeam* team = chosenTeam(view, choices_.team);
  const std::vector<shared::CheckInEntry> problems = dayProblems(view);
  // With no team chosen, the people column asks the user to pick a team, and the pane lists the
  // whole day's problems or says there are none.
  if (!team) {
    peopleCol_.set_visible_child(PEOPLE_PICK);
    ui::a11y::setName(paneScroll_, paneName(nullptr));
    paneFoot_.hide();
    paneNoEntries_.hide();
    if (problems.empty()) {
      paneHeading_.hide();
      paneCards_.hide();
      paneNothing_.show();
    } else {
      paneHeading_.set_text(dayProblemsHeading(problems.size()));
      paneHeading_.show();
      paneNothing_.hide();
      // Day problems mix teams, so the cards get the team names to show first.
      paneCards_.update(std::vector<CardGroup>{{std::string(DAY_PROBLEMS), "", false, problems}},
                        columns, teamNames(view), holds_);
      paneCards_.show();
    }
    return;
  }

  // The chosen team.
  peopleCol_.set_visible_child(PEOPLE_TEAM);
  ui::a11y::setName(teamSection_, team->name);
  teamName_.set_text(team->name);
  teamSummaryLabel_.set_text(checkin::teamSummary(*team));
  const std::vector<shared::CheckInPerson> waiting = waitingPeople(*team);
  bool waitingHeld = false;
  // The all-present button is disabled when nobody is waiting or when any waiting person already
  // has a mark on its way. For example, with 3 waiting and 1 held it stays disabled.
  for (const auto& p : waiting) waitingHeld = waitingHeld || holds_.marking.count(p.membership);
  allPresent_.setLabel(allPresentLabel(waiting.size()));
  allPresent_.setDisabled(waiting.empty() || waitingHeld);
  allPresent_.setReason(waiting.empty() ? std::string(ALL_MARKED) : std::string());
  peopleHeading_.set_text(detailTitles(*team));

  // Rows are kept by membership and updated in place. They are repacked only when the order
  // changes, so a new view does not take the focus off a row.
  const std::vector<shared::CheckInPerson> people = sortedPeople(*team);
  std::vector<std::string> order;
  std::map<std::string, std::unique_ptr<PersonRow>> kept;
  const std::string_view where = absenceWhere(portrait);
  for (const auto& person : people) {
    order.push_back(person.membership);
    auto it = personRows_.find(person.membership);
    std::unique_ptr<PersonRow> row;
    if (it != personRows_.end()) {
      row = std::move(it->second);
    } else {
      row = std::make_unique<PersonRow>();
      row->onMark = [this](const std::string& membership, std::string_view status) {
        mark(membership, status);
      };
    }
    row->update(person, view, holds_.marking.count(person.membership) > 0, where);
    kept[person.membership] = std::move(row);
  }
  if (order != peopleOrder_) {
    // Every child is removed before repacking; the rows themselves stay alive because `kept` owns
    // them.
    for (Gtk::Widget* child : peopleList_.get_children()) peopleList_.remove(*child);
    for (const auto& id : order) {
      peopleList_.pack_start(*kept[id], Gtk::PACK_SHRINK);
      kept[id]->show();
    }
    peopleOrder_ = order;
  }
  // Rows for people who left the team were not moved into `kept`, so they are destroyed here.
  personRows_ = std::move(kept);

  // The team's přihlášky.
  ui::a11y::setName(paneScroll_, paneName(team));
  paneHeading_.hide();
  paneNothing_.hide();
  const std::vector<shared::CheckInEntry> entries = teamEntries(view, team->team);
  std::vector<CardGroup> groups;
  for (const auto& group : entryGroups(entries)) {
    // Each group's heading shows its title and count, and the group titled PANE gets the err
    // colour.
    groups.push_back({group.title, groupHeading(group.title, group.entries.size()),
                      group.title == PANE, group.entries});
  }
  // One team's přihlášky need no team names, so the map is empty.
  paneCards_.update(groups, columns, {}, holds_);
  paneCards_.set_visible(!entries.empty());
  paneNoEntries_.set_visible(entries.empty());
  paneDayButton_.setLabel(dayProblemsButton(problems.size()));
  setProblemsIcon(paneDayButton_, static_cast<std::int64_t>(problems.size()));
  paneFoot_.show();
}

void CheckInScreen::renderPhone(const shared::CheckInView& view) {
  const shared::CheckInTeam* team = chosenTeam(view, choices_.team);
  const std::vector<shared::CheckInEntry> problems = dayProblems(view);
  // With a team, the summary shows its name, summary line and progress bar; without one, it shows
  // the pick-a-team title and the number of teams.
  if (team) {
    summaryTitle_.set_text(team->name);
    summaryLine_.set_text(checkin::teamSummary(*team));
    summaryBar_.setShares(progressShares(*team));
    summaryBar_.show();
  } else {
    summaryTitle_.set_text(std::string(PICK_TEAM_TITLE));
    summaryLine_.set_text(teamCount(view.teams.size()));
    summaryBar_.hide();
  }
  ui::a11y::setName(summary_, summaryName(team));

  // With no team, the body is the day switch, search and team list, and the dock offers only the
  // day's problems.
  if (!team) {
    phoneBody_.set_visible_child(BODY_TEAMS);
    renderDays(phoneDay_, view);
    if (phoneSearch_.entry().get_text() != choices_.query) {
      phoneSearch_.entry().set_text(choices_.query);
    }
    const std::vector<shared::CheckInTeam> shown = filterTeams(view.teams, choices_.query);
    phoneTeams_.update(checkInGroups(shown), choices_.team);
    phoneTeams_.set_visible(!shown.empty());
    phoneNoMatch_.set_visible(shown.empty());
    dockTeam_.hide();
    dockDay_.setLabel(dayProblemsButton(problems.size()));
    setProblemsIcon(dockDay_, static_cast<std::int64_t>(problems.size()));
    dockDay_.show();
    return;
  }

  phoneBody_.set_visible_child(BODY_PEOPLE);
  renderPhonePeople(view, *team);
  // With a team, the dock shows the team's problem count and the all-present button, using the
  // same disabling rule as the tablet.
  const std::int64_t teamProblems = problemCount(teamEntries(view, team->team));
  teamProblems_.setLabel(teamProblemsButton(teamProblems));
  setProblemsIcon(teamProblems_, teamProblems);
  const std::vector<shared::CheckInPerson> waiting = waitingPeople(*team);
  bool waitingHeld = false;
  for (const auto& p : waiting) waitingHeld = waitingHeld || holds_.marking.count(p.membership);
  phoneAllPresent_.setLabel(allPresentLabel(waiting.size()));
  phoneAllPresent_.setDisabled(waiting.empty() || waitingHeld);
  phoneAllPresent_.setReason(waiting.empty() ? std::string(ALL_MARKED) : std::string());
  dockDay_.hide();
  dockTeam_.show();
}

void CheckInScreen::renderPhonePeople(const shared::CheckInView& view,
                                      const shared::CheckInTeam& team) {
  // `placed` lists each non-empty group's title with its members in order. Comparing it with the
  // previous one decides whether headings and lists must be rebuilt.
  std::vector<std::pair<std::string, std::vector<std::string>>> placed;
  std::map<std::string, std::unique_ptr<PhonePersonRow>> kept;
  const std::vector<PeopleGroup> groups = phoneGroups(team);
  for (const auto& group : groups) {
    if (group.people.empty()) continue;
    placed.push_back({group.title, {}});
    for (const auto& person : group.people) {
      placed.back().second.push_back(person.membership);
      auto it = phoneRows_.find(person.membership);
      std::unique_ptr<PhonePersonRow> row;
      if (it != phoneRows_.end()) {
        row = std::move(it->second);
      } else {
        row = std::make_unique<PhonePersonRow>(clock_);
        row->onMark = [this](const std::string& membership, std::string_view status) {
          mark(membership, status);
        };
        row->onOpen = [this](const std::string& membership) { openPerson(membership); };
      }
      row->update(person, view, holds_.marking.count(person.membership) > 0);
      kept[person.membership] = std::move(row);
    }
  }
  if (placed != phonePlaced_) {
    for (auto& list : phoneLists_) {
      for (Gtk::Widget* child : list->get_children()) list->remove(*child);
    }
    // The lists are emptied first, so the kept rows are detached before clear() destroys the lists
    // and headings that held them.
    for (Gtk::Widget* child : phonePeople_.get_children()) phonePeople_.remove(*child);
    phoneLists_.clear();
    phoneHeads_.clear();
    for (const auto& [title, members] : placed) {
      auto head = std::make_unique<Gtk::Label>(groupHeading(title, members.size()));
      head->set_xalign(0);
      addClass(*head, style::HEADING);
      phonePeople_.pack_start(*head, Gtk::PACK_SHRINK);
      head->show();
      phoneHeads_.push_back(std::move(head));
      auto list = std::make_unique<ButtonList>(Gtk::ORIENTATION_VERTICAL, title);
      list->set_spacing(ui::space::S_2);
      for (const auto& id : members) {
        list->pack_start(kept[id]->row(), Gtk::PACK_SHRINK);
        kept[id]->row().show();
      }
      phonePeople_.pack_start(*list, Gtk::PACK_SHRINK);
      list->show();
      phoneLists_.push_back(std::move(list));
    }
    phonePlaced_ = std::move(placed);
  }
  // As on the tablet, rows of people no longer shown are destroyed here.
  phoneRows_ = std::move(kept);
}

void CheckInScreen::renderDaySheet(const shared::CheckInView& view, bool phone) {
  const std::vector<shared::CheckInEntry> problems = dayProblems(view);
  // The sheet's title is the same count text as the day buttons. The cards always sit in one
  // column and always carry team names.
  daySheet_.setTitle(dayProblemsButton(problems.size()));
  daySheetEmpty_.set_visible(problems.empty() && !phone);
  daySheetEmptyPhone_.set_visible(problems.empty() && phone);
  daySheetCards_.set_visible(!problems.empty());
  if (!problems.empty()) {
    daySheetCards_.update(std::vector<CardGroup>{{std::string(DAY_PROBLEMS), "", false, problems}},
                          1, teamNames(view), holds_);
  }
}

// The team sheet shares the query and the day switch with the other layouts, so it syncs both the
// same way.
void CheckInScreen::renderTeamSheet(const shared::CheckInView& view) {
  renderDays(sheetDay_, view);
  if (sheetSearch_.entry().get_text() != choices_.query) {
    sheetSearch_.entry().set_text(choices_.query);
  }
  const std::vector<shared::CheckInEntry> problems = dayProblems(view);
  sheetDayButton_.setLabel(dayProblemsButton(problems.size()));
  setProblemsIcon(sheetDayButton_, static_cast<std::int64_t>(problems.size()));
  sheetTeams_.update(checkInGroups(filterTeams(view.teams, choices_.query)), choices_.team);
}

void CheckInScreen::renderTeamProblems(const shared::CheckInView& view) {
  const shared::CheckInTeam* team = chosenTeam(view, choices_.team);
  // Without a chosen team there is nothing to list, so the sheet closes itself.
  if (!team) {
    teamProblemsSheet_.setOpen(false, *this);
    return;
  }
  teamProblemsSheet_.setTitle(teamProblemsTitle(team->name));
  const std::vector<shared::CheckInEntry> entries = teamEntries(view, team->team);
  std::vector<CardGroup> groups;
  for (const auto& group : entryGroups(entries)) {
    groups.push_back({group.title, groupHeading(group.title, group.entries.size()),
                      group.title == PANE, group.entries});
  }
  // One column and no team names, as in the tablet pane's team view.
  teamProblemsCards_.update(groups, 1, {}, holds_);
  teamProblemsCards_.set_visible(!entries.empty());
  teamProblemsNone_.set_visible(entries.empty());
}

void CheckInScreen::renderPersonSheet(const shared::CheckInView& view) {
  if (!personSheet_) return;
  const shared::CheckInTeam* team = chosenTeam(view, choices_.team);
  const shared::CheckInPerson* person = nullptr;
  if (team) {
    // The person is looked up only among the chosen team's people.
    for (const auto& p : team->people) {
      if (p.membership == *personSheet_) person = &p;
    }
  }
  // The sheet follows its person, and goes when the person does.
  if (!person) {
    personSheet_.reset();
    personSheetLayer_.setOpen(false, *this);
    return;
  }
  personSheetLayer_.setTitle(fullName(*person));
  const std::string status = person->status.value_or("");
  // The pressed state mirrors the person's status, and both marks are disabled while a mark for
  // this person is on its way.
  sheetPresent_.setPressed(status == "present");
  sheetNoShow_.setPressed(status == "no_show");
  const bool held = holds_.marking.count(person->membership) > 0;
  sheetPresent_.setDisabled(held);
  sheetNoShow_.setDisabled(held);
}

void CheckInScreen::chooseDay(const std::string& day) {
  // Ignored during render, where setting a switch's value may emit a change, and before the read
  // exists. The new day's view arrives later through onRead.
  if (rendering_ || !read_) return;
  choices_.day = day;
  read_->setPath(readPath(day));
}

void CheckInScreen::chooseTeam(const std::string& team) {
  // Choosing the current team again does nothing; otherwise the screen redraws and the new chip is
  // scrolled into view.
  if (choices_.team == team) return;
  choices_.team = team;
  render();
  revealChosenChip();
}

void CheckInScreen::setQuery(const std::string& query) {
  if (choices_.query == query) return;
  choices_.query = query;
  render();
}

void CheckInScreen::revealChosenChip() {
  // Measured once the strip is laid out again: a chip that just moved has
  // its new place only then.
  revealPending_ = true;
  // Queuing an allocation makes the reveal_ handler run on the next layout pass.
  stripBox_.queue_allocate();
}

void CheckInScreen::revealNow() {
  // The reveal stays pending when the chip is missing, not yet mapped or cannot be placed, so a
  // later allocation tries again.
  TeamButton* chip = choices_.team ? strip_.button(*choices_.team) : nullptr;
  if (!chip || !chip->get_mapped()) return;
  int x = 0;
  int y = 0;
  if (!chip->translate_coordinates(stripBox_, 0, 0, x, y)) return;
  revealPending_ = false;
  auto adjustment = stripScroll_.get_hadjustment();
  const double left = adjustment->get_value();
  const double page = adjustment->get_page_size();
  const double w = chip->get_allocated_width();
  // The least movement that shows the whole chip, or its start when it is
  // wider than the strip.
  if (x < left || w > page) {
    adjustment->set_value(x);
  } else if (x + w > left + page) {
    adjustment->set_value(x + w - page);
  }
}

void CheckInScreen::mark(const std::string& membership, std::string_view status) {
  // Nothing is sent while this person's previous mark is pending, or for anyone outside the chosen
  // team.
  if (!view_ || holds_.marking.count(membership)) return;
  const shared::CheckInTeam* team = chosenTeam(*view_, choices_.team);
  if (!team) return;
  for (const auto& person : team->people) {
    if (person.membership != membership) continue;
    // A mark that would not change the person's state sends nothing.
    if (!markDiffers(person, status)) return;
    marker(*view_, send_)({person}, status);
    return;
  }
}

void CheckInScreen::markAllPresent() {
  if (!view_) return;
  const shared::CheckInTeam* team = chosenTeam(*view_, choices_.team);
  if (!team) return;
  const std::vector<shared::CheckInPerson> waiting = waitingPeople(*team);
  for (const auto& p : waiting) {
    // If any waiting person is held, nobody is marked; otherwise all of them go in a single call
    // to the marker.
    if (holds_.marking.count(p.membership)) return;
  }
  marker(*view_, send_)(waiting, "present");
}

void CheckInScreen::act(const std::string& id, EntryAction action) {
  const shared::CheckInEntry* entry = entryOf(id);
  // Every action needs a known entry with no resolution already on its way.
  if (!entry || (holds_.resolving && holds_.resolving(*entry))) return;
  switch (action) {
    case EntryAction::Scratch: {
      const CommandDraft draft = scratchCommand(*entry);
      send_(draft.type, draft.data);
      break;
    }
    case EntryAction::StartsWithout: {
      // A non-null entry implies a view, since entryOf returns null without one.
      const CommandDraft draft = startsWithoutCommand(*view_, *entry);
      send_(draft.type, draft.data);
      break;
    }
    case EntryAction::Handoff:
      openHandoff(*entry);
      break;
    case EntryAction::Unscratch:
      // Unscratch asks for confirmation, and only when unscratchRefusal gives no reason to refuse.
      if (!unscratchRefusal(*entry)) openUnscratch(*entry);
      break;
  }
}

void CheckInScreen::openHandoff(const shared::CheckInEntry& entry) {
  // A fresh dialog at every opening, so the note starts empty.
  handoff_ = std::make_unique<Handoff>([this] {
    if (handoff_) handoff_->dialog.setOpen(false, *this);
  });
  Handoff& h = *handoff_;
  h.entry = entry.entry;
  h.dialog.setTitle(handoffTitle(entry));
  h.note.setLabel(std::string(HANDOFF_NOTE));
  // The note's length is capped at HANDOFF_NOTE_LIMIT characters.
  h.note.entry().set_max_length(static_cast<int>(HANDOFF_NOTE_LIMIT));
  // The content is managed, so the container that takes it owns it.
  Gtk::Box* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, ui::space::S_4);
  Gtk::Label* text = Gtk::make_managed<Gtk::Label>(std::string(HANDOFF_TEXT));
  text->set_xalign(0);
  text->set_line_wrap(true);
  content->pack_start(*text, Gtk::PACK_SHRINK);
  content->pack_start(h.note, Gtk::PACK_SHRINK);
  content->show_all();
  h.dialog.setContent(*content);
  h.dialog.setLabels(std::string(HANDOFF_CONFIRM), std::string(CANCEL));
  // The id and note are read before the dialog closes. The entry is then looked up again and
  // skipped if it is gone or already being resolved.
  h.dialog.setOnConfirm([this] {
    if (!handoff_) return;
    const std::string id = handoff_->entry;
    const std::string note = handoff_->note.entry().get_text();
    handoff_->dialog.setOpen(false, *this);
    const shared::CheckInEntry* target = entryOf(id);
    if (!view_ || !target || (holds_.resolving && holds_.resolving(*target))) return;
    const CommandDraft draft = handoffCommand(*view_, *target, note);
    send_(draft.type, draft.data);
  });
  h.dialog.setOpen(true, *this);
}

void CheckInScreen::openUnscratch(const shared::CheckInEntry& entry) {
  // The entry is kept by id only; the confirm handler looks it up again when pressed.
  unscratchEntry_ = entry.entry;
  unscratch_.setTitle(unscratchTitle(entry));
  unscratch_.setBody(unscratchText(entry));
  unscratch_.setOpen(true, *this);
}

void CheckInScreen::openPerson(const std::string& membership) {
  // A person with a mark on its way cannot be opened; the render fills the newly opened sheet.
  if (holds_.marking.count(membership)) return;
  personSheet_ = membership;
  personSheetLayer_.setOpen(true, *this);
  render();
}

// Lookups of the kept rows by membership; null when the person has no row.
PersonRow* CheckInScreen::personRow(const std::string& membership) {
  auto it = personRows_.find(membership);
  return it == personRows_.end() ? nullptr : it->second.get();
}

PhonePersonRow* CheckInScreen::phoneRow(const std::string& membership) {
  auto it = phoneRows_.find(membership);
  return it == phoneRows_.end() ? nullptr : it->second.get();
}

}  // namespace velto::screens::checkin
