/*
 * Builds the check-in desk's GTK widgets from the pure rules in checkin_logic: a share bar, team
 * chips gathered into named lists, tablet and phone person rows, přihláška cards with resolution
 * buttons, and a list that lays those cards out in grids. Each container keeps its children by id
 * (team, entry) across updates, so a widget and its focus survive a refresh. A container repacks
 * its children only when a placement signature changes: group markers starting with '#' followed
 * by the ids in order. Otherwise every widget is only updated in place. Presses leave through the
 * owner's onChoose, onMark, onOpen and onAction callbacks, which may be unset; stepWithArrows adds
 * arrow-key focus stepping over any of these lists.
 */
#include "screens/checkin/checkin_parts.hpp"

#include <gdk/gdkkeysyms.h>
#include <glibmm/markup.h>
#include <gtk/gtk-a11y.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/container.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <utility>

#include "ui/a11y.hpp"
#include "ui/draw.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::checkin {

namespace {

using ui::addClass;
using ui::toggleClass;

// Runs through Glib::ExtraClassInit when TeamButton's custom GType is set up, so that the type
// gets the button accessible implementation.
void teamButtonClassInit(void* klass, void*) {
  ui::a11y::install(klass, GTK_TYPE_BUTTON_ACCESSIBLE);
}

// Walks the tree depth-first in child order. A hidden widget, or one whose child-visible flag is
// off, prunes its whole subtree. A button always ends the descent, whether or not it is taken, so
// a button inside a button is never collected. Only buttons that are both sensitive and focusable
// are kept.
void collectButtons(Gtk::Widget& widget, std::vector<Gtk::Widget*>& out) {
  if (!widget.get_visible() || !widget.get_child_visible()) return;
  if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) {
    if (button->is_sensitive() && button->get_can_focus()) out.push_back(button);
    return;
  }
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) collectButtons(*child, out);
  }
}

// Escapes the text first so that a name holding '<' or '&' cannot break the Pango markup. For
// example, "A&B" struck becomes "<s>A&amp;B</s>".
std::string struck(const std::string& text, bool strike) {
  const std::string escaped = Glib::Markup::escape_text(text);
  return strike ? "<s>" + escaped + "</s>" : escaped;
}

}  // namespace

// Maps the Lucide names given by entryIcon and phonePersonState to glyphs with a linear search. An
// unknown name falls back to Info rather than failing.
ui::Glyph glyphNamed(std::string_view name) {
  for (ui::Glyph glyph : ui::ALL_GLYPHS) {
    if (ui::glyphFileName(glyph) == name) return glyph;
  }
  return ui::Glyph::Info;
}

// ------------------------------------------------------------ ProgressBar ---

ProgressBar::ProgressBar() {
  // The height is fixed, and the width of -1 lets the allocation decide.
  set_size_request(-1, measure::BAR_HEIGHT);
  set_hexpand(true);
}

void ProgressBar::setShares(Shares shares) {
  // Equal shares skip the redraw.
  if (shares == shares_) return;
  shares_ = shares;
  queue_draw();
}

// Paints the rule colour across the whole width, then the present share in OK ink from the left,
// then the absent share in ERR ink right after it. Absent is clamped to what present leaves, so
// red never runs past the right edge. With w=200, present 0.7 and absent 0.5, that gives 140
// green, then min(0.5, 0.3)*200 = 60 red. Returning true stops any further draw handlers.
bool ProgressBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  auto fill = [&](double x, double width, const ui::Rgba& c) {
    cr->set_source_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.alpha);
    cr->rectangle(x, 0, width, h);
    cr->fill();
  };
  fill(0, w, ui::color::RULE);
  const double present = w * shares_.present;
  const double absent = w * std::min(shares_.absent, 1.0 - shares_.present);
  fill(0, present, ui::tone::OK.ink);
  fill(present, absent, ui::tone::ERR.ink);
  return true;
}

// ------------------------------------------------------------- TeamButton ---

TeamButton::TeamButton(bool wide)
    : Glib::ObjectBase("VeltoCheckInTeam"),
      Glib::ExtraClassInit(&teamButtonClassInit),
      column_(Gtk::ORIENTATION_VERTICAL, ui::space::S_1),
      line_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2) {
  addClass(*this, style::TEAM);
  if (wide) addClass(*this, style::TEAM_WIDE);
  // Wide chips stretch with their column; narrow ones get a minimum size so a row of chips stays
  // even.
  set_size_request(wide ? -1 : measure::CHIP_MIN_WIDTH, measure::CHIP_MIN_HEIGHT);
  // The chip is spoken as one item; its name is set as a whole from teamRowLabel in update.
  ui::a11y::setLeaf(*this, true);
  name_.set_xalign(0);
  // Wide chips wrap a long name. Narrow chips ellipsize it, and a max width of one character keeps
  // the label's natural width from widening the chip past its minimum.
  if (wide) {
    name_.set_line_wrap(true);
    name_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  } else {
    name_.set_ellipsize(Pango::ELLIPSIZE_END);
    name_.set_max_width_chars(1);
  }
  addClass(name_, style::STRONG);
  count_.set_xalign(0);
  state_.set_xalign(1);
  addClass(count_, style::SMALL);
  addClass(state_, style::SMALL);
  // The count takes the spare width, which pushes the state word to the right end.
  line_.pack_start(count_, Gtk::PACK_EXPAND_WIDGET);
  line_.pack_end(state_, Gtk::PACK_SHRINK);
  column_.pack_start(name_, Gtk::PACK_SHRINK);
  column_.pack_start(bar_, Gtk::PACK_SHRINK);
  column_.pack_start(line_, Gtk::PACK_SHRINK);
  column_.set_valign(Gtk::ALIGN_CENTER);
  add(column_);
  column_.show_all();
}

// Refreshes the chip from one team. Only an err-tone state word is coloured, and it is also
// bolded. `current` drives three things together: the CURRENT class, the "current" attribute (an
// empty string when not current) and the selected state.
void TeamButton::update(const shared::CheckInTeam& team, bool current) {
  name_.set_text(team.name);
  bar_.setShares(progressShares(team));
  count_.set_text(chipCount(team));
  const TeamStateWord word = teamStateWord(team);
  state_.set_text(word.word);
  const bool err = word.tone == shared::Tone::Err;
  toggleClass(state_, style::ERR, err);
  toggleClass(state_, style::STRONG, err);
  current_ = current;
  toggleClass(*this, style::CURRENT, current);
  ui::a11y::setName(*this, teamRowLabel(team));
  ui::a11y::setAttribute(*this, "current", current ? "true" : "");
  ui::a11y::setState(*this, ATK_STATE_SELECTED, current);
}

// ------------------------------------------------------------- ButtonList ---

ButtonList::ButtonList(Gtk::Orientation orientation, const Glib::ustring& name)
    : Glib::ObjectBase("VeltoKitBox"), ui::KitBox(orientation, ATK_ROLE_LIST) {
  // The list's accessible name is the name given, which callers pass as the group title.
  ui::a11y::setName(*this, name);
}

// Only the root's descendants are searched, so the root is never taken even when it is a button
// itself. The result is in reading order, which arrows relies on.
std::vector<Gtk::Widget*> enabledButtons(Gtk::Widget& root) {
  std::vector<Gtk::Widget*> out;
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    for (Gtk::Widget* child : container->get_children()) collectButtons(*child, out);
  }
  return out;
}

// Connected before the default handlers, so the arrow keys are caught ahead of GTK's own focus
// movement. The button list is asked for afresh on each press, so it follows rebuilds. `container`
// and `region` are captured by reference and must outlive the connection.
sigc::connection stepWithArrows(Gtk::Widget& container,
                                std::function<std::vector<Gtk::Widget*>()> buttons,
                                Gtk::ScrolledWindow& region, bool sideways) {
  return container.signal_key_press_event().connect(
      [&container, &region, sideways, buttons = std::move(buttons)](GdkEventKey* event) {
        const char* name = gdk_keyval_name(event->keyval);
        if (!name) return false;
        const std::vector<Gtk::Widget*> list = buttons();
        auto* window = dynamic_cast<Gtk::Window*>(container.get_toplevel());
        Gtk::Widget* focus = window ? window->get_focus() : nullptr;
        std::optional<std::size_t> focused;
        for (std::size_t i = 0; i < list.size(); ++i) {
          // The focus counts as on a button when it is the button or sits inside it; the last
          // match wins.
          if (list[i] == focus || (focus && focus->is_ancestor(*list[i]))) focused = i;
        }
        const std::optional<std::size_t> to = arrows(name, list.size(), focused);
        // No target while the focus is in the list and the key is an arrow means a step before the
        // first or past the last button. The region is then scrolled one step that way instead,
        // and the key is consumed.
        if (!to) {
          const std::string_view key = name;
          const bool back = key == "Up" || key == "Left";
          const bool forward = key == "Down" || key == "Right";
          if (!focused || (!back && !forward)) return false;
          auto adjustment = sideways ? region.get_hadjustment() : region.get_vadjustment();
          // Without a step increment, a tenth of the page is used: a page of 400 scrolls 40.
          const double step = adjustment->get_step_increment() > 0
                                  ? adjustment->get_step_increment()
                                  : adjustment->get_page_size() / 10;
          adjustment->set_value(adjustment->get_value() + (forward ? step : -step));
          return true;
        }
        list[*to]->grab_focus();
        return true;
      },
      false);
}

// ------------------------------------------------------------- TeamGroups ---

TeamGroups::TeamGroups(Gtk::Orientation orientation, bool headings)
    : Gtk::Box(orientation, headings ? ui::space::S_2 : ui::space::S_2),
      wide_(orientation == Gtk::ORIENTATION_VERTICAL),
      headings_(headings) {}

bool TeamGroups::update(const std::vector<TeamGroup>& groups,
                        const std::optional<std::string>& chosen) {
  // The signature holds, for each non-empty group, "#title·count" followed by its team ids. The
  // '#' prefix tells a group marker from an id.
  std::vector<std::string> placed;
  for (const auto& group : groups) {
    if (group.teams.empty()) continue;
    placed.push_back("#" + group.title + "·" + std::to_string(group.teams.size()));
    for (const auto& team : group.teams) placed.push_back(team.team);
  }
  // Chips of teams no longer shown go; new ones come.
  std::map<std::string, std::unique_ptr<TeamButton>> kept;
  for (const auto& group : groups) {
    for (const auto& team : group.teams) {
      // Chips are reused by team id, so a chip keeps its click connection and focus. A new chip's
      // handler captures the id by value, not the team.
      auto it = buttons_.find(team.team);
      std::unique_ptr<TeamButton> button;
      if (it != buttons_.end()) {
        button = std::move(it->second);
      } else {
        button = std::make_unique<TeamButton>(wide_);
        const std::string id = team.team;
        button->signal_clicked().connect([this, id] {
          if (onChoose) onChoose(id);
        });
      }
      button->update(team, chosen && *chosen == team.team);
      kept[team.team] = std::move(button);
    }
  }
  // A team changing group or order changes the signature and forces a repack. A change only in a
  // team's counts leaves the layout and just updates its chip.
  const bool moved = placed != placed_;
  if (moved) {
    // Every child is unpacked from this box and from each old list before those lists and headings
    // are destroyed.
    for (Gtk::Widget* child : get_children()) remove(*child);
    for (auto& list : lists_) {
      for (Gtk::Widget* child : list->get_children()) list->remove(*child);
    }
    lists_.clear();
    heads_.clear();
    // Each non-empty group gets an optional heading and a ButtonList named by its title, holding
    // its chips in the group's order.
    for (const auto& group : groups) {
      if (group.teams.empty()) continue;
      if (headings_) {
        auto head = std::make_unique<Gtk::Label>(groupHeading(group.title, group.teams.size()));
        head->set_xalign(0);
        addClass(*head, style::HEADING);
        pack_start(*head, Gtk::PACK_SHRINK);
        head->show();
        heads_.push_back(std::move(head));
      }
      auto list = std::make_unique<ButtonList>(get_orientation(), group.title);
      list->set_spacing(ui::space::S_2);
      for (const auto& team : group.teams) {
        list->pack_start(*kept[team.team], Gtk::PACK_SHRINK);
        kept[team.team]->show();
      }
      pack_start(*list, Gtk::PACK_SHRINK);
      list->show();
      lists_.push_back(std::move(list));
    }
    placed_ = std::move(placed);
  }
  // Chips of teams no longer shown are destroyed here, after the repack has already taken them out
  // of their lists.
  buttons_ = std::move(kept);
  // Tells the caller whether the layout was rebuilt.
  return moved;
}

// Returns null for a team without a chip. The pointer is owned here and dies when a later update
// drops the team.
TeamButton* TeamGroups::button(const std::string& team) {
  auto it = buttons_.find(team);
  return it == buttons_.end() ? nullptr : it->second.get();
}

// Team ids in shown order, read from the last rebuild's signature with the group markers dropped.
std::vector<std::string> TeamGroups::shownTeams() const {
  std::vector<std::string> out;
  for (const auto& p : placed_) {
    if (p.empty() || p[0] != '#') out.push_back(p);
  }
  return out;
}

// -------------------------------------------------------------- PersonRow ---

PersonRow::PersonRow()
    : Glib::ObjectBase("VeltoKitBox"),
      ui::KitBox(Gtk::ORIENTATION_VERTICAL, ATK_ROLE_GROUPING),
      top_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
      info_(Gtk::ORIENTATION_VERTICAL, ui::space::S_1),
      name_({}, ui::TextVariant::Name),
      line_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2),
      chip_(ui::Tone::Mute, std::string(personStatusLabel({})), ui::Glyph::Clock),
      numbersWord_(std::string(NUMBERS_WORD)),
      marks_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2),
      present_(std::string(PRESENT), ui::ButtonVariant::Secondary),
      noShow_(std::string(NO_SHOW), ui::ButtonVariant::Danger),
      absence_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2),
      absenceIcon_(ui::Glyph::Minus) {
  // The chip starts as the unmarked person's label with the clock glyph. Each mark button sends
  // the row's stored membership and its status through onMark.
  addClass(*this, style::ROW);
  set_spacing(ui::space::S_2);
  name_.setSize(ui::TextSize::Lg);
  name_.set_xalign(0);
  name_.set_line_wrap(true);
  line_.pack_start(chip_, Gtk::PACK_SHRINK);
  line_.pack_start(numbersWord_, Gtk::PACK_SHRINK);
  addClass(numbersWord_, style::SMALL);
  info_.pack_start(name_, Gtk::PACK_SHRINK);
  info_.pack_start(line_, Gtk::PACK_SHRINK);
  info_.set_valign(Gtk::ALIGN_CENTER);
  for (ui::Button* b : {&present_, &noShow_}) {
    b->set_size_request(measure::MARK_MIN_WIDTH, -1);
    marks_.pack_start(*b, Gtk::PACK_SHRINK);
  }
  present_.get_style_context()->add_class(style::OK);
  present_.signalPress().connect([this] {
    if (onMark) onMark(membership_, "present");
  });
  noShow_.signalPress().connect([this] {
    if (onMark) onMark(membership_, "no_show");
  });
  marks_.set_valign(Gtk::ALIGN_CENTER);
  top_.pack_start(info_, Gtk::PACK_EXPAND_WIDGET);
  top_.pack_end(marks_, Gtk::PACK_SHRINK);
  absenceText_.set_xalign(0);
  absenceText_.set_line_wrap(true);
  absence_.pack_start(absenceIcon_, Gtk::PACK_SHRINK);
  absence_.pack_start(absenceText_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(top_, Gtk::PACK_SHRINK);
  pack_start(absence_, Gtk::PACK_SHRINK);
  // show_all runs first, and then the absence line is set to no-show-all, so later show_all calls
  // from parents leave it hidden. Only update reveals it.
  show_all();
  absence_.set_no_show_all(true);
  absence_.hide();
  addClass(absence_, style::SMALL);
}

void PersonRow::showChip(bool shown) {
  // Out of the line rather than hidden: a hidden chip is still drawn at no size.
  const bool in = chip_.get_parent() == &line_;
  // Put back at index 0 so that it comes before the numbers word and the bibs. The chip is a
  // member, so taking it out of the line keeps it alive for the next time it is shown.
  if (shown && !in) {
    line_.pack_start(chip_, Gtk::PACK_SHRINK);
    line_.reorder_child(chip_, 0);
    chip_.show();
  } else if (!shown && in) {
    line_.remove(chip_);
  }
}

void PersonRow::update(const shared::CheckInPerson& person, const shared::CheckInView& view,
                       bool sending, std::string_view where) {
  membership_ = person.membership;
  status_ = person.status;
  ui::a11y::setName(*this, fullName(person));
  name_.setContent(rowName(person));
  const std::string status = person.status.value_or("");
  // A mark on its way overrides the mark shown: a loader chip, with both buttons disabled further
  // down. With no mark, the row shows the waiting chip. With a mark, the chip goes, because the
  // pressed button already shows the mark.
  if (sending) {
    chip_.setTone(ui::Tone::Info);
    chip_.setIcon(ui::Glyph::LoaderCircle);
    chip_.setWord(std::string(SENDING));
    showChip(true);
  } else if (status.empty()) {
    chip_.setTone(ui::Tone::Mute);
    chip_.setIcon(ui::Glyph::Clock);
    chip_.setWord(personStatusLabel(person));
    showChip(true);
  } else {
    showChip(false);
  }
  const std::vector<Number> numbers = personNumbers(person, view);
  numbersWord_.set_visible(!numbers.empty());
  // Bibs are rebuilt only when the numbers differ in count or value. For example, bibs 12, 47
  // showing for numbers 12, 47 are kept. The strike state is still set every time, so a scratch
  // shows without a rebuild.
  bool same = numbers.size() == bibs_.size();
  for (std::size_t i = 0; same && i < numbers.size(); ++i) {
    same = bibs_[i]->number() == Glib::ustring(std::to_string(numbers[i].number));
  }
  if (!same) {
    for (auto& bib : bibs_) line_.remove(*bib);
    bibs_.clear();
    for (const Number& n : numbers) {
      auto bib = std::make_unique<ui::Bib>(static_cast<int>(n.number), ui::BibSize::Xs);
      line_.pack_start(*bib, Gtk::PACK_SHRINK);
      bib->show();
      bibs_.push_back(std::move(bib));
    }
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) bibs_[i]->setStruck(numbers[i].scratched);

  const bool present = status == "present";
  const bool absent = status == "no_show";
  present_.setPressed(present);
  present_.setIcon(present ? std::optional(ui::Glyph::Check) : std::nullopt);
  noShow_.setPressed(absent);
  noShow_.setIcon(absent ? std::optional(ui::Glyph::X) : std::nullopt);
  present_.setDisabled(sending);
  noShow_.setDisabled(sending);

  // Only a "no_show" mark shows the absence line. An open note, where one hit still waits for the
  // desk, gets the warning glyph and the ERR class; a settled one gets the minus glyph.
  if (absent) {
    const AbsenceNote note = absenceNote(person, view, where);
    absenceText_.set_text(note.text);
    absenceOpen_ = note.open;
    absenceIcon_.setGlyph(note.open ? ui::Glyph::TriangleAlert : ui::Glyph::Minus);
    toggleClass(absence_, style::ERR, note.open);
    absence_.show();
  } else {
    absenceOpen_ = false;
    absence_.hide();
  }
}

// --------------------------------------------------------- PhonePersonRow ---

PhonePersonRow::PhonePersonRow(platform::Executor& clock)
    : row_(clock, {}),
      content_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
      text_(Gtk::ORIENTATION_VERTICAL, ui::space::S_1),
      line_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_1),
      icon_(ui::Glyph::Clock),
      chevron_(ui::Glyph::ChevronRight) {
  // The right action marks present and the left marks no_show. Each goes through markDiffers
  // against the stored membership and status, so the mark already in force sends nothing.
  row_.set_size_request(-1, measure::PHONE_ROW_MIN_HEIGHT);
  name_.set_xalign(0);
  name_.set_line_wrap(true);
  addClass(name_, style::STRONG);
  word_.set_xalign(0);
  addClass(line_, style::SMALL);
  line_.pack_start(icon_, Gtk::PACK_SHRINK);
  line_.pack_start(word_, Gtk::PACK_EXPAND_WIDGET);
  word_.set_line_wrap(true);
  text_.pack_start(name_, Gtk::PACK_SHRINK);
  text_.pack_start(line_, Gtk::PACK_SHRINK);
  text_.set_valign(Gtk::ALIGN_CENTER);
  content_.pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
  content_.pack_end(chevron_, Gtk::PACK_SHRINK);
  chevron_.set_valign(Gtk::ALIGN_CENTER);
  content_.show_all();
  row_.setContent(content_);
  // The chevron stands at the row's end.
  content_.set_halign(Gtk::ALIGN_FILL);
  row_.setRight({std::string(PRESENT), ui::Glyph::Check, ui::Tone::Ok, [this] {
                   if (onMark && markDiffers(personOf(), "present")) onMark(membership_, "present");
                 }});
  row_.setLeft({std::string(NO_SHOW), ui::Glyph::X, ui::Tone::Err, [this] {
                  if (onMark && markDiffers(personOf(), "no_show")) onMark(membership_, "no_show");
                }});
  row_.setOnOpen([this] {
    if (onOpen) onOpen(membership_);
  });
  row_.show_all();
}

// Fills only the two fields the row keeps; every other field stays at its default.
shared::CheckInPerson PhonePersonRow::personOf() const {
  shared::CheckInPerson p;
  p.membership = membership_;
  p.status = status_;
  return p;
}

void PhonePersonRow::update(const shared::CheckInPerson& person, const shared::CheckInView& view,
                            bool sending) {
  membership_ = person.membership;
  status_ = person.status;
  name_.set_text(rowName(person));
  // The state's glyph comes by name through glyphNamed, and only an Ok icon tone adds the OK
  // class.
  const PersonState state = phonePersonState(person, sending);
  icon_.setGlyph(glyphNamed(state.icon));
  toggleClass(icon_, style::OK, state.iconTone == shared::Tone::Ok);
  // The word of an absence in the err colour and strong; the numbers after it.
  std::string line = Glib::Markup::escape_text(state.word);
  if (state.strong) {
    line = "<span foreground=\"" + ui::tone::ERR.ink.css() + "\" weight=\"" +
           std::to_string(ui::weight::STRONG) + "\">" + line + "</span>";
  }
  // Each number is escaped and struck when its entry is scratched. For example: the strong word,
  // NUMBERS_LEAD, "12", NUMBERS_SEPARATOR, "<s>47</s>".
  std::string numbers;
  const std::vector<Number> list = personNumbers(person, view);
  if (!list.empty()) {
    numbers = std::string(NUMBERS_LEAD);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) numbers += NUMBERS_SEPARATOR;
      numbers += struck(std::to_string(list[i].number), list[i].scratched);
    }
  }
  word_.set_markup(line + numbers);
  // The accessible name goes on the row's face, and a mark on its way holds the row.
  ui::a11y::setName(row_.face(), phoneRowName(person, view, sending));
  row_.setHeld(sending);
}

// -------------------------------------------------------------- EntryCard ---

EntryCard::EntryCard()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
      title_({}, ui::TextVariant::Name),
      chip_(ui::Tone::Ok, {}, ui::Glyph::CircleCheck),
      actions_(Gtk::ORIENTATION_VERTICAL, ui::space::S_2) {
  addClass(*this, style::CARD);
  title_.setSize(ui::TextSize::Md);
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  // The meta, note and refusal lines share one small, word-wrapping style.
  for (Gtk::Label* label : {&meta_, &note_, &refusal_}) {
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD);
    addClass(*label, style::SMALL);
  }
  chip_.set_halign(Gtk::ALIGN_START);
  pack_start(title_, Gtk::PACK_SHRINK);
  pack_start(meta_, Gtk::PACK_SHRINK);
  pack_start(note_, Gtk::PACK_SHRINK);
  pack_start(chip_, Gtk::PACK_SHRINK);
  pack_start(actions_, Gtk::PACK_SHRINK);
  pack_start(refusal_, Gtk::PACK_SHRINK);
  show_all();
  // Set after show_all, so the note, actions and refusal appear only when update makes them
  // visible.
  note_.set_no_show_all(true);
  refusal_.set_no_show_all(true);
  actions_.set_no_show_all(true);
}

void EntryCard::update(const shared::CheckInEntry& entry, const std::optional<std::string>& team,
                       const std::optional<std::string>& resolving) {
  // The stored id is what every action button reports, so a reused card reports the entry it now
  // shows.
  entry_ = entry.entry;
  const bool scratched = entry.scratched.value_or(false);
  title_.set_markup(struck(entryTitle(entry), scratched));
  ui::a11y::setName(title_, entrySpokenTitle(entry));
  meta_.set_text(metaText(metaLine(entry, team)));
  const std::string note = handoffNoteLine(entry);
  note_.set_text(note);
  note_.set_visible(!note.empty());
  chip_.setTone(entryTone(entry));
  chip_.setIcon(glyphNamed(entryIcon(entry)));
  chip_.setWord(entryChipWord(entry));

  const std::vector<EntryAction> actions = entryActions(entry);
  // Buttons are rebuilt only when the list of actions changes, so an unchanged card keeps its
  // button objects and the focus on them.
  bool same = actions.size() == buttons_.size();
  for (std::size_t i = 0; same && i < actions.size(); ++i) same = buttons_[i].first == actions[i];
  if (!same) {
    for (auto& [action, button] : buttons_) actions_.remove(*button);
    buttons_.clear();
    for (EntryAction action : actions) {
      const ActionFace face = actionFace(action);
      auto button = std::make_unique<ui::Button>(
          std::string(face.label),
          face.danger ? ui::ButtonVariant::Danger : ui::ButtonVariant::Secondary,
          ui::ButtonSize::Sm);
      button->setIcon(glyphNamed(face.icon));
      button->setBlock(true);
      button->signalPress().connect([this, action] {
        if (onAction) onAction(entry_, action);
      });
      actions_.pack_start(*button, Gtk::PACK_SHRINK);
      button->show();
      buttons_.emplace_back(action, std::move(button));
    }
  }
  actions_.set_visible(!buttons_.empty());

  // The button whose action matches the pending resolution's command shows loading. Any pending
  // resolution disables every button.
  const std::optional<EntryAction> working =
      resolving ? actionOfCommand(*resolving) : std::optional<EntryAction>();
  const std::optional<std::string> refused = unscratchRefusal(entry);
  bool refusalShown = false;
  for (auto& [action, button] : buttons_) {
    button->setLoading(working == action);
    // Unscratch is disabled when the server would refuse it, and the reason becomes the button's
    // accessible description.
    const bool refusedHere = action == EntryAction::Unscratch && refused.has_value();
    button->setDisabled(resolving.has_value() || refusedHere);
    if (refusedHere) {
      refusalShown = true;
      ui::a11y::setDescription(button->control(), *refused);
    }
  }
  refusal_.set_text(refused.value_or(""));
  // The refusal text is shown only when an Unscratch button carries it; a refusal without that
  // button stays hidden.
  refusal_.set_visible(refusalShown);
}

// The pointers are owned by the card and become invalid once an update rebuilds the buttons.
std::vector<std::pair<EntryAction, ui::Button*>> EntryCard::buttons() {
  std::vector<std::pair<EntryAction, ui::Button*>> out;
  for (auto& [action, button] : buttons_) out.emplace_back(action, button.get());
  return out;
}

// --------------------------------------------------------------- CardList ---

CardList::CardList() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, ui::space::S_3) {}

void CardList::update(const std::vector<CardGroup>& groups, int columns,
                      const std::map<std::string, std::string>& teams, const Holds& holds) {
  std::vector<std::string> placed;
  std::map<std::string, std::unique_ptr<EntryCard>> kept;
  for (const auto& group : groups) {
    // A group marker is "#title", then "·" when the group has a heading and "!" when it is err.
    // Heading text is left out, so a count change inside it forces no repack.
    placed.push_back("#" + group.title + (group.heading.empty() ? "" : "·") +
                     (group.err ? "!" : ""));
    for (const auto& entry : group.entries) {
      placed.push_back(entry.entry);
      auto it = cards_.find(entry.entry);
      std::unique_ptr<EntryCard> card;
      // Cards are reused by entry id; a new card forwards its actions to this list's onAction.
      if (it != cards_.end()) {
        card = std::move(it->second);
      } else {
        card = std::make_unique<EntryCard>();
        card->onAction = [this](const std::string& id, EntryAction action) {
          if (onAction) onAction(id, action);
        };
      }
      std::optional<std::string> team;
      // With an empty map no team is given. An id the map lacks also gives none.
      if (!teams.empty()) {
        auto t = teams.find(entry.team);
        if (t != teams.end()) team = t->second;
      }
      card->update(entry, team, holds.resolving ? holds.resolving(entry) : std::nullopt);
      kept[entry.entry] = std::move(card);
    }
  }
  // A change of column count also repacks, because every card's grid cell depends on it.
  if (placed != placed_ || columns != columns_) {
    for (auto& grid : grids_) {
      for (Gtk::Widget* child : grid->get_children()) grid->remove(*child);
    }
    for (Gtk::Widget* child : get_children()) remove(*child);
    grids_.clear();
    lists_.clear();
    heads_.clear();
    for (const auto& group : groups) {
      std::unique_ptr<Gtk::Label> head;
      if (!group.heading.empty()) {
        head = std::make_unique<Gtk::Label>();
        head->set_xalign(0);
        addClass(*head, style::HEADING);
        if (group.err) addClass(*head, style::ERR);
        pack_start(*head, Gtk::PACK_SHRINK);
        head->show();
      }
      // A group without a heading still gets a null slot, which keeps heads_ aligned with groups
      // by index for the text pass below.
      heads_.push_back(std::move(head));
      auto list = std::make_unique<ButtonList>(Gtk::ORIENTATION_VERTICAL, group.title);
      auto grid = std::make_unique<Gtk::Grid>();
      grid->set_column_homogeneous(true);
      grid->set_column_spacing(ui::space::S_3);
      grid->set_row_spacing(ui::space::S_3);
      for (std::size_t i = 0; i < group.entries.size(); ++i) {
        EntryCard& card = *kept[group.entries[i].entry];
        // Cards fill a grid row by row: with 3 columns, the fifth card (i=4) goes to column 1, row
        // 1. The column count must be above zero.
        grid->attach(card, static_cast<int>(i % columns), static_cast<int>(i / columns));
        card.show();
      }
      list->pack_start(*grid, Gtk::PACK_SHRINK);
      grid->show();
      pack_start(*list, Gtk::PACK_SHRINK);
      list->show();
      grids_.push_back(std::move(grid));
      lists_.push_back(std::move(list));
    }
    placed_ = std::move(placed);
    columns_ = columns;
  }
  // Counts in headings change without moving a card.
  for (std::size_t i = 0; i < groups.size() && i < heads_.size(); ++i) {
    // New headings are created empty and receive their text here, like every heading on each
    // update.
    if (heads_[i]) heads_[i]->set_text(groups[i].heading);
  }
  // Cards of entries no longer shown are destroyed here, after any repack has already unpacked
  // them.
  cards_ = std::move(kept);
}

// Returns null for an entry without a card.
EntryCard* CardList::card(const std::string& entry) {
  auto it = cards_.find(entry);
  return it == cards_.end() ? nullptr : it->second.get();
}

// Entry ids in shown order, read from the last rebuild's signature with the group markers dropped.
std::vector<std::string> CardList::shownEntries() const {
  std::vector<std::string> out;
  for (const auto& p : placed_) {
    if (p.empty() || p[0] != '#') out.push_back(p);
  }
  return out;
}

}  // namespace velto::screens::checkin
