#include "screens/moderator/slots.hpp"

#include <gtkmm/stylecontext.h>
#include <gtkmm/viewport.h>

#include <algorithm>

#include "screens/moderator/moderator_style.hpp"
#include "shared/live/labels.hpp"
#include "ui/a11y.hpp"
#include "ui/banner.hpp"
#include "ui/bib.hpp"
#include "ui/segmented.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::moderator {

namespace {

Gtk::Box& box(Parts& parts, Gtk::Orientation orientation, int spacing, const char* cls = nullptr) {
  auto& b = parts.make<Gtk::Box>(orientation, spacing);
  if (cls) b.get_style_context()->add_class(cls);
  return b;
}

ui::Text& text(Parts& parts, const std::string& content, ui::TextVariant variant,
               ui::TextTone tone = ui::TextTone::Ink, const char* cls = nullptr) {
  auto& t = parts.make<ui::Text>(content, variant);
  t.setTone(tone);
  t.set_xalign(0);
  if (cls) t.get_style_context()->add_class(cls);
  return t;
}

void wrap(ui::Text& t, bool anywhere = false) {
  t.set_line_wrap(true);
  t.set_line_wrap_mode(anywhere ? Pango::WRAP_WORD_CHAR : Pango::WRAP_WORD);
}

void oneLine(ui::Text& t) {
  t.set_ellipsize(Pango::ELLIPSIZE_END);
  t.set_tooltip_text(t.content());
}

const shared::FlowEntryName* nameOf(const shared::FlowView& view, const std::string& entry) {
  const auto it = view.entries.find(entry);
  return it == view.entries.end() ? nullptr : &it->second;
}

std::string bibNumber(const shared::FlowView& view, const std::string& entry) {
  const auto* name = nameOf(view, entry);
  return name && name->number > 0 ? std::to_string(name->number) : "?";
}

// The time facts row of a start.
void timeRow(Parts& parts, Gtk::Box& into, const shared::FlowEntry& e,
             const shared::FlowView& view) {
  const auto facts = timeFacts(e, view);
  if (!facts) return;
  auto& row = box(parts, Gtk::ORIENTATION_HORIZONTAL, ui::space::S_4 + 2, css::TIME_FACTS);
  if (!facts->panel.empty())
    row.pack_start(text(parts, facts->panel, ui::TextVariant::Body), false, false);
  if (!facts->plan.empty()) {
    row.pack_start(text(parts, facts->plan, ui::TextVariant::Num, ui::TextTone::Ink2), false,
                   false);
  }
  into.pack_start(row, false, false);
}

// The state line and the check-in signal of a next start.
void stateRow(Parts& parts, Gtk::Box& into, const shared::FlowStep& step,
              const shared::FlowView& view) {
  auto& row = box(parts, Gtk::ORIENTATION_VERTICAL, ui::space::S_1);
  row.pack_start(plainChip(parts, stepLook(step, view)), false, false);
  if (const auto signal = checkInLook(step.entry, view)) {
    row.pack_start(plainChip(parts, *signal), false, false);
  }
  into.pack_start(row, false, false);
}

void laneHead(Parts& parts, Gtk::Box& into, std::optional<std::int64_t> lane) {
  if (!lane) return;
  auto& head =
      text(parts, laneLabel(lane), ui::TextVariant::Eyebrow, ui::TextTone::Ink3, css::LANE_HEAD);
  into.pack_start(head, false, false);
}

// One compact row per lane, from three lanes on.
Gtk::Box& laneRow(Parts& parts, const shared::FlowEntry& e, const shared::FlowView& view, bool live,
                  const ChipLook& state, bool opens) {
  auto& row = box(parts, Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3, css::LANE_ROW);
  auto& lane = text(parts, laneLabel(e.lane), ui::TextVariant::Eyebrow, ui::TextTone::Ink3,
                    css::LANE_ROW_LANE);
  row.pack_start(lane, false, false);
  auto& bib = parts.make<ui::Bib>(bibNumber(view, e.entry), ui::BibSize::Md);
  bib.setLive(live);
  bib.set_valign(Gtk::ALIGN_CENTER);
  row.pack_start(bib, false, false);
  auto& column = box(parts, Gtk::ORIENTATION_VERTICAL, 2);
  column.set_valign(Gtk::ALIGN_CENTER);
  if (opens) {
    column.pack_start(text(parts, "Nová kategorie: " + newCategoryName(e, view),
                           ui::TextVariant::Label, ui::TextTone::Ink, css::NEWCAT_INLINE),
                      false, false);
  }
  const auto* name = nameOf(view, e.entry);
  auto& title = text(parts, name ? name->title : "Start", ui::TextVariant::Name, ui::TextTone::Ink,
                     css::LANE_ROW_TITLE);
  oneLine(title);
  column.pack_start(title, false, false);
  auto& chip = plainChip(parts, state);
  chip.get_style_context()->add_class(css::SMALL_CHIP);
  column.pack_start(chip, false, false);
  row.pack_start(column, true, true);
  return row;
}

// Lanes side by side, sharing the width, 16 px apart; on a phone, whose zone
// holds one lane at 220 px or more, one under the other.
Gtk::Box& columns(Parts& parts, bool phone) {
  auto& row =
      box(parts, phone ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL, ui::space::S_4);
  row.set_homogeneous(!phone);
  return row;
}

constexpr int LANE_COLUMN_MIN = 220;

}  // namespace

ui::Glyph glyphOf(std::string_view name) {
  for (ui::Glyph glyph : ui::ALL_GLYPHS) {
    if (ui::glyphFileName(glyph) == name) return glyph;
  }
  return ui::Glyph::Clock;
}

void detach(Gtk::Widget& widget) {
  if (auto* parent = widget.get_parent()) parent->remove(widget);
}

// ---------------------------------------------------------- SlotScroll ---

SlotScroll::SlotScroll(const Glib::ustring& name, const ui::Rgba& face)
    : name_(name), watch_(*this), fade_(*this, watch_, face) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_propagate_natural_height(false);
  set_shadow_type(Gtk::SHADOW_NONE);
  get_style_context()->add_class(css::SLOT_SCROLL);
  changed_ = watch_.signalChanged().connect([this] { follow(); });
  follow();
}

SlotScroll::~SlotScroll() {
  changed_.disconnect();
}

void SlotScroll::follow() {
  // Only a region that hides something is worth a stop and a name.
  const bool over = watch_.overflows();
  set_can_focus(over);
  ui::a11y::setRole(*this, over ? ATK_ROLE_LANDMARK : ATK_ROLE_PANEL);
  ui::a11y::setName(*this, over ? name_ : Glib::ustring());
}

// ------------------------------------------------------- drawing pieces ---

Gtk::Box& zoneHead(Parts& parts, const Glib::ustring& label, ZoneDot dot) {
  auto& head = box(parts, Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3, css::ZONE_HEAD);
  if (dot != ZoneDot::None) {
    auto& mark = parts.make<ui::KitBox>(Gtk::ORIENTATION_HORIZONTAL, ATK_ROLE_PANEL);
    mark.get_style_context()->add_class(css::DOT);
    mark.get_style_context()->add_class(dot == ZoneDot::Live ? css::DOT_LIVE
                                        : dot == ZoneDot::Ok ? css::DOT_OK
                                                             : css::DOT_EMPTY);
    mark.set_valign(Gtk::ALIGN_CENTER);
    mark.set_size_request(10, 10);
    ui::a11y::setHidden(mark);
    head.pack_start(mark, false, false);
  }
  auto& title = text(parts, label, ui::TextVariant::Eyebrow, ui::TextTone::Ink2);
  if (dot == ZoneDot::Live) title.get_style_context()->add_class(css::INK_LIVE);
  if (dot == ZoneDot::Ok) title.get_style_context()->add_class(css::INK_OK);
  if (dot == ZoneDot::Empty) title.setTone(ui::TextTone::Ink3);
  title.setElement(ui::TextElement::Heading, 2);
  title.set_valign(Gtk::ALIGN_CENTER);
  head.pack_start(title, false, false);
  return head;
}

ui::Chip& plainChip(Parts& parts, const ChipLook& look) {
  auto& chip = parts.make<ui::Chip>(look.tone, look.words, glyphOf(look.icon), true);
  chip.set_halign(Gtk::ALIGN_START);
  return chip;
}

Gtk::Box& startHead(Parts& parts, const shared::FlowEntry& e, const shared::FlowView& view,
                    const HeadLook& look, ui::Bib** bibOut) {
  const char* sizeClass = look.size == HeadSize::Xl   ? css::HEAD_XL
                          : look.size == HeadSize::Lg ? css::HEAD_LG
                                                      : css::HEAD_MD;
  const int gap = look.phone || look.size == HeadSize::Md     ? ui::space::S_3
                  : look.compact && look.size == HeadSize::Xl ? ui::space::S_4
                                                              : 22;
  auto& head = box(parts, Gtk::ORIENTATION_HORIZONTAL, gap, css::START_HEAD);
  head.get_style_context()->add_class(sizeClass);
  const ui::BibSize bibSize = look.size == HeadSize::Xl   ? ui::BibSize::Xl
                              : look.size == HeadSize::Lg ? ui::BibSize::Lg
                                                          : ui::BibSize::Md;
  auto& bib = parts.make<ui::Bib>(bibNumber(view, e.entry), bibSize);
  bib.setLive(look.live);
  bib.setMuted(look.muted);
  bib.set_valign(Gtk::ALIGN_START);
  if (look.phone && look.size != HeadSize::Md) {
    bib.set_size_request(72, 64);
  } else if (look.compact && look.size == HeadSize::Xl) {
    bib.set_size_request(96, 88);
  } else if (look.compact && look.size == HeadSize::Lg) {
    bib.set_size_request(66, 60);
  }
  if (bibOut) *bibOut = &bib;
  head.pack_start(bib, false, false);

  auto& column = box(parts, Gtk::ORIENTATION_VERTICAL, 6);
  column.set_valign(Gtk::ALIGN_CENTER);
  const auto* name = nameOf(view, e.entry);
  auto& title = text(parts, name ? name->title : "Start", ui::TextVariant::Name, ui::TextTone::Ink,
                     css::HEAD_TITLE);
  wrap(title, true);
  column.pack_start(title, false, false);
  if (name && !name->team.empty() && name->team != name->title) {
    auto& team = text(parts, name->team, ui::TextVariant::Body, ui::TextTone::Ink2, css::HEAD_TEAM);
    wrap(team);
    column.pack_start(team, false, false);
  }
  const std::string line = look.line ? *look.line : startHeadLine(e, view);
  if (!line.empty() && !look.compact) {
    auto& l = text(parts, line, ui::TextVariant::Body, ui::TextTone::Ink2, css::HEAD_LINE);
    wrap(l);
    column.pack_start(l, false, false);
  }
  head.pack_start(column, true, true);
  return head;
}

Gtk::Box& seatRow(Parts& parts, const shared::FlowView& view, const std::string& panel,
                  const shared::FlowCalled* floor, bool compact, bool phone) {
  auto& row = box(parts, Gtk::ORIENTATION_HORIZONTAL, phone ? 6 : 10, css::SEATS);
  ui::a11y::setRole(row, ATK_ROLE_LIST);
  ui::a11y::setName(row, "Místa poroty");
  for (const SeatSquare& square : seatSquares(view, panel, floor)) {
    auto& cell = parts.make<Gtk::Overlay>();
    cell.set_can_focus(false);
    auto& face = parts.make<ui::KitBox>(Gtk::ORIENTATION_VERTICAL, ATK_ROLE_PANEL);
    face.set_spacing(2);
    face.get_style_context()->add_class(css::SEAT);
    face.get_style_context()->add_class(std::string(css::SEAT) + "-" +
                                        std::string(seatStateText(square.state)));
    if (square.device == "none") face.get_style_context()->add_class(css::SEAT_NO_DEVICE);
    if (compact) face.get_style_context()->add_class(css::SEAT_COMPACT);
    if (phone) face.get_style_context()->add_class(css::SEAT_PHONE);
    auto& code = text(parts, square.code, ui::TextVariant::Num, ui::TextTone::Ink, css::SEAT_CODE);
    face.pack_start(code, false, false);
    auto& word = box(parts, Gtk::ORIENTATION_HORIZONTAL, ui::space::S_1, css::SEAT_WORD);
    ui::Glyph glyph = ui::Glyph::CircleCheck;
    switch (square.state) {
      case SeatState::Done:
        break;
      case SeatState::Wait:
        glyph = ui::Glyph::Hourglass;
        break;
      case SeatState::Unconf:
        glyph = ui::Glyph::TriangleAlert;
        break;
      case SeatState::Free:
        glyph = square.device == "online" ? ui::Glyph::CircleCheck : ui::Glyph::WifiOff;
        break;
    }
    auto& icon = parts.make<ui::Icon>(glyph, 16);
    icon.get_style_context()->add_class(css::SEAT_ICON);
    word.pack_start(icon, false, false);
    auto& w = text(parts, square.word, ui::TextVariant::Label);
    w.set_ellipsize(Pango::ELLIPSIZE_END);
    word.pack_start(w, true, true);
    face.pack_start(word, false, false);
    cell.add(face);
    if (square.device != "online") {
      const bool none = square.device == "none";
      auto& badge = parts.make<ui::KitBox>(Gtk::ORIENTATION_HORIZONTAL, ATK_ROLE_PANEL);
      badge.get_style_context()->add_class(css::SEAT_BADGE);
      badge.get_style_context()->add_class(none ? css::SEAT_BADGE_ERR : css::SEAT_BADGE_WARN);
      badge.set_size_request(22, 22);
      badge.set_halign(Gtk::ALIGN_END);
      badge.set_valign(Gtk::ALIGN_START);
      badge.set_margin_top(6);
      badge.set_margin_end(6);
      auto& glyphIcon = parts.make<ui::Icon>(none ? ui::Glyph::Unplug : ui::Glyph::WifiOff, 15);
      glyphIcon.set_halign(Gtk::ALIGN_CENTER);
      badge.pack_start(glyphIcon, true, true);
      badge.set_tooltip_text(none ? "Bez zařízení" : "Nepřipojeno");
      ui::a11y::setHidden(badge);
      cell.add_overlay(badge);
    }
    std::string said = square.label + ": " + square.word;
    if (square.device == "offline") said += ", nepřipojeno";
    if (square.device == "none") said += ", bez zařízení";
    ui::a11y::setName(cell, said);
    ui::a11y::setRole(cell, ATK_ROLE_LIST_ITEM);
    ui::a11y::setHidden(face);
    cell.set_size_request(-1, phone ? 56 : compact ? 60 : 88);
    row.pack_start(cell, true, true);
  }
  return row;
}

// ------------------------------------------------------------ drawings ---

namespace {

std::optional<shared::FlowEntryName> nameCopy(const shared::FlowView& view,
                                              const std::string& entry) {
  const auto* name = nameOf(view, entry);
  return name ? std::optional<shared::FlowEntryName>(*name) : std::nullopt;
}

}  // namespace

struct FloorDrawing {
  ZoneOptions options;
  const Gtk::Widget* panels = nullptr;
  ZoneDot dot = ZoneDot::None;
  std::vector<ChipLook> chips;
  std::vector<shared::FlowCalled> last;
  std::vector<std::optional<shared::FlowEntryName>> names;
  std::vector<std::string> lines;
  std::optional<std::string> emptyLine;
  std::optional<std::string> panel;
  std::string blockTitle;
  std::vector<SeatSquare> seats;
  friend bool operator==(const FloorDrawing&, const FloorDrawing&) = default;

  FloorDrawing(const shared::FlowView& view, const ZoneOptions& o, const Gtk::Widget* p)
      : options(o), panels(p), dot(floorDot(view)), last(view.last), panel(floorPanel(view)) {
    if (last.empty()) {
      emptyLine = emptyFloorLine(view);
    } else {
      chips = floorChips(view);
    }
    for (const auto& called : last) {
      names.push_back(nameCopy(view, called.entry));
      lines.push_back(last.size() == 1 ? floorStartLine(called, view)
                                       : newCategoryName(called, view));
    }
    blockTitle = panelBlockTitle(view, panel);
    if (panel) seats = seatSquares(view, *panel, last.size() == 1 ? &last.front() : nullptr);
  }
};

struct NextDrawing {
  ZoneOptions options;
  const Gtk::Widget* call = nullptr;
  std::optional<CategoryBand> teaser;
  std::optional<CategoryBand> line;
  std::optional<std::string> delay;
  std::optional<std::string> message;
  std::optional<std::string> resumes;
  std::vector<shared::FlowStep> next;
  std::vector<std::optional<shared::FlowEntryName>> names;
  std::vector<std::string> lines;
  std::vector<std::string> categories;
  std::vector<std::optional<TimeFacts>> times;
  std::vector<ChipLook> states;
  std::vector<std::optional<ChipLook>> checkIns;
  friend bool operator==(const NextDrawing&, const NextDrawing&) = default;

  NextDrawing(const shared::FlowView& view, const ZoneOptions& o, const Gtk::Widget* c)
      : options(o),
        call(c),
        teaser(categoryTeaser(view)),
        line(categoryLine(view)),
        delay(delayChip(view)),
        message(nextMessage(view)),
        resumes(resumesLine(view)),
        next(view.next) {
    for (const auto& step : next) {
      names.push_back(nameCopy(view, step.entry));
      lines.push_back(next.size() == 1 ? nextStartLine(step, view) : std::string());
      categories.push_back(newCategoryName(step, view));
      times.push_back(timeFacts(step, view));
      states.push_back(stepLook(step, view));
      checkIns.push_back(checkInLook(step.entry, view));
    }
  }
};

// ----------------------------------------------------------- FloorZone ---

FloorZone::FloorZone(platform::Executor& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      clock_(clock),
      glow_(*this, ui::AttentionKind::Live, ui::AttentionShape::Glow, clock) {
  get_style_context()->add_class(css::FLOOR);
  ui::a11y::setRole(*this, ATK_ROLE_SECTION);
  ui::a11y::setName(*this, "Na ploše");
}

FloorZone::~FloorZone() {
  pop_.reset();
  release();
}

void FloorZone::release() {
  if (panels_) detach(*panels_);
  panels_ = nullptr;
  drawn_.reset();
}

void FloorZone::show(const shared::FlowView& view, const ZoneOptions& o, ui::Button* panels) {
  // Rebuilding costs the frame its time: a zone showing the same as before
  // stays as it is, while the button it places still stands in it.
  auto drawing = std::make_unique<FloorDrawing>(view, o, panels);
  if (drawn_ && *drawn_ == *drawing && (!panels || panels->is_ancestor(*this))) return;
  drawn_ = std::move(drawing);
  pop_.reset();
  if (panels_) detach(*panels_);
  panels_ = panels;
  body_ = nullptr;
  parts_.clear();

  auto style = get_style_context();
  const ZoneDot dot = floorDot(view);
  style->remove_class(css::FACE_LIVE);
  style->remove_class(css::FACE_OK);
  if (dot == ZoneDot::Live) style->add_class(css::FACE_LIVE);
  if (dot == ZoneDot::Ok) style->add_class(css::FACE_OK);
  for (const char* c : {css::ZONE_COMPACT, css::ZONE_PORTRAIT, css::ZONE_PHONE}) {
    style->remove_class(c);
  }
  if (o.compact) style->add_class(css::ZONE_COMPACT);
  if (o.portrait) style->add_class(css::ZONE_PORTRAIT);
  if (o.phone) style->add_class(css::ZONE_PHONE);
  set_spacing(o.phone ? 12 : o.compact ? (o.portrait ? 10 : 12) : o.portrait ? 14 : 18);
  const ui::Rgba face = dot == ZoneDot::Live ? ui::color::LIVE_TINT
                        : dot == ZoneDot::Ok ? ui::tone::OK.tint
                                             : ui::color::SHEET;

  auto& head = zoneHead(parts_, "Na ploše", dot);
  pack_start(head, false, false);
  ui::Bib* firstBib = nullptr;

  if (view.last.empty()) {
    auto& emptyBox = box(parts_, Gtk::ORIENTATION_VERTICAL, ui::space::S_2, css::FLOOR_EMPTY);
    auto& title = text(parts_, "Na ploše nikdo není", ui::TextVariant::Name, ui::TextTone::Ink2,
                       css::FLOOR_EMPTY_TITLE);
    title.set_xalign(0.5);
    wrap(title);
    emptyBox.pack_start(title, false, false);
    if (const auto line = emptyFloorLine(view)) {
      auto& l = text(parts_, *line, ui::TextVariant::Body, ui::TextTone::Ink2);
      l.set_xalign(0.5);
      l.set_justify(Gtk::JUSTIFY_CENTER);
      wrap(l);
      emptyBox.pack_start(l, false, false);
    }
    emptyBox.set_valign(Gtk::ALIGN_FILL);
    pack_start(emptyBox, true, true);
  } else {
    for (const ChipLook& look : floorChips(view)) {
      auto& chip = plainChip(parts_, look);
      chip.set_valign(Gtk::ALIGN_CENTER);
      head.pack_start(chip, true, true);
    }
    if (view.last.size() == 1) {
      const std::string since = floorSince(view.last.front());
      if (!since.empty()) {
        auto& s = text(parts_, since, ui::TextVariant::Num, ui::TextTone::Ink2, css::ZONE_HEAD_END);
        head.pack_end(s, false, false);
      }
    }
    auto& scroll =
        parts_.make<SlotScroll>(view.last.size() == 1 ? "Start na ploše" : "Starty na ploše", face);
    body_ = &scroll;
    auto& content = box(parts_, Gtk::ORIENTATION_VERTICAL, ui::space::S_3);
    if (view.last.size() == 1) {
      const auto& called = view.last.front();
      HeadLook look;
      look.size = HeadSize::Xl;
      look.live = true;
      look.compact = o.compact;
      look.phone = o.phone;
      look.line = floorStartLine(called, view);
      content.pack_start(startHead(parts_, called, view, look, &firstBib), false, false);
    } else if (compactLanes(static_cast<std::int64_t>(view.last.size()))) {
      for (const auto& called : view.last) {
        content.pack_start(laneRow(parts_, called, view, true, judgedLook(called), false), false,
                           false);
      }
    } else {
      auto& row = columns(parts_, o.phone);
      for (const auto& called : view.last) {
        auto& column = box(parts_, Gtk::ORIENTATION_VERTICAL, ui::space::S_2);
        laneHead(parts_, column, called.lane);
        HeadLook look;
        look.size = HeadSize::Lg;
        look.live = true;
        look.compact = o.compact;
        look.phone = o.phone;
        look.line =
            newCategoryName(called, view) == "Kategorie" ? "" : newCategoryName(called, view);
        ui::Bib* bib = nullptr;
        column.pack_start(startHead(parts_, called, view, look, &bib), false, false);
        if (!firstBib) firstBib = bib;
        column.pack_start(plainChip(parts_, judgedLook(called)), false, false);
        column.set_size_request(LANE_COLUMN_MIN, -1);
        row.pack_start(column, true, true);
      }
      content.pack_start(row, false, false);
    }
    scroll.add(content);
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroll.get_child())) {
      viewport->set_shadow_type(Gtk::SHADOW_NONE);
    }
    pack_start(scroll, true, true);
  }

  // The panel block, at the bottom.
  auto& block = box(parts_, Gtk::ORIENTATION_VERTICAL, o.compact ? 6 : 10, css::PANEL_BLOCK);
  block.set_valign(Gtk::ALIGN_END);
  const auto panel = floorPanel(view);
  if (!o.phone) {
    auto& blockHead = box(parts_, Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3);
    auto& title =
        text(parts_, panelBlockTitle(view, panel), ui::TextVariant::Eyebrow, ui::TextTone::Ink2);
    title.set_ellipsize(Pango::ELLIPSIZE_END);
    title.set_valign(Gtk::ALIGN_CENTER);
    blockHead.pack_start(title, true, true);
    if (panels) {
      detach(*panels);
      blockHead.pack_end(*panels, false, false);
    }
    block.pack_start(blockHead, false, false);
  }
  const bool places = panel && (!view.last.empty() || !o.compact);
  if (places) {
    const shared::FlowCalled* floor = view.last.size() == 1 ? &view.last.front() : nullptr;
    block.pack_start(seatRow(parts_, view, *panel, floor, o.compact, o.phone), false, false);
  }
  pack_end(block, false, false);
  show_all_children();

  // A new set of starts on the floor glows and pops its first bib; the same
  // set read again plays nothing.
  std::set<std::string> floorSet;
  for (const auto& c : view.last) floorSet.insert(c.entry);
  const bool changed = shownFloor_ && *shownFloor_ != floorSet;
  shownFloor_ = floorSet;
  glow_.setTrigger(floorSet);
  if (firstBib) {
    pop_ = std::make_unique<ui::Attention>(*firstBib, ui::AttentionKind::Live,
                                           ui::AttentionShape::Pop, clock_);
    if (changed) pop_->play();
  }
}

// ------------------------------------------------------------ NextZone ---

NextZone::NextZone() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  get_style_context()->add_class(css::NEXT);
  ui::a11y::setRole(*this, ATK_ROLE_SECTION);
  ui::a11y::setName(*this, "Na řadě");
}

NextZone::~NextZone() {
  release();
}

void NextZone::release() {
  if (call_) {
    detach(*call_);
    call_->get_style_context()->remove_class(css::CALL_FOOT);
  }
  call_ = nullptr;
  drawn_.reset();
}

void NextZone::show(const shared::FlowView& view, const ZoneOptions& o, Gtk::Widget* call) {
  auto drawing = std::make_unique<NextDrawing>(view, o, call);
  if (drawn_ && *drawn_ == *drawing && (!call || call->get_parent() == this)) return;
  release();
  drawn_ = std::move(drawing);
  call_ = call;
  switches_.clear();
  body_ = nullptr;
  parts_.clear();

  // 1. The teaser of a new category, the rest of the zone dimmed under it.
  const auto teaser = categoryTeaser(view);
  if (teaser) {
    auto& band = box(parts_, Gtk::ORIENTATION_VERTICAL, ui::space::S_1, css::TEASER);
    if (o.phone) band.get_style_context()->add_class(css::ZONE_PHONE);
    band.pack_start(text(parts_, "Další start otevírá novou kategorii", ui::TextVariant::Eyebrow,
                         ui::TextTone::Ink, css::NEWCAT_DIM),
                    false, false);
    auto& name =
        text(parts_, teaser->name, ui::TextVariant::Name, ui::TextTone::Ink, css::TEASER_NAME);
    wrap(name);
    name.setLeading(1.05);
    band.pack_start(name, false, false);
    if (!teaser->line.empty()) {
      band.pack_start(
          text(parts_, teaser->line, ui::TextVariant::Body, ui::TextTone::Ink, css::NEWCAT_DIM),
          false, false);
    }
    pack_start(band, false, false);
  }
  // 2. The category line right after a switch.
  if (const auto line = categoryLine(view)) {
    auto& band = box(parts_, Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3, css::CATEGORY_LINE);
    auto& left = box(parts_, Gtk::ORIENTATION_VERTICAL, 2);
    left.pack_start(
        text(parts_, "Kategorie", ui::TextVariant::Eyebrow, ui::TextTone::Ink, css::INK_NEWCAT),
        false, false);
    auto& name =
        text(parts_, line->name, ui::TextVariant::Name, ui::TextTone::Ink, css::INK_NEWCAT);
    name.setSize(ui::TextSize::Lg);
    wrap(name);
    left.pack_start(name, false, false);
    band.pack_start(left, true, true);
    auto& count = text(parts_, line->line, ui::TextVariant::Body, ui::TextTone::Ink2);
    count.setSize(ui::TextSize::Sm);
    count.set_valign(Gtk::ALIGN_END);
    band.pack_end(count, false, false);
    pack_start(band, false, false);
  }

  // 3. The body.
  auto& bodyBox = box(parts_, Gtk::ORIENTATION_VERTICAL, 14, css::NEXT_BODY);
  auto bodyStyle = bodyBox.get_style_context();
  if (o.compact) bodyStyle->add_class(css::ZONE_COMPACT);
  if (o.portrait) bodyStyle->add_class(css::ZONE_PORTRAIT);
  if (o.phone) bodyStyle->add_class(css::ZONE_PHONE);
  bodyBox.set_spacing(o.compact ? (o.portrait ? 6 : 8) : o.portrait ? 10 : 14);
  if (teaser) bodyBox.set_opacity(0.5);
  auto& head = zoneHead(parts_, "Na řadě", ZoneDot::None);
  if (const auto delay = delayChip(view)) {
    head.pack_end(plainChip(parts_, {shared::Tone::Warn, "clock", *delay}), false, false);
  }
  bodyBox.pack_start(head, false, false);

  auto& scroll = parts_.make<SlotScroll>("Starty na řadě", ui::color::SHEET);
  body_ = &scroll;
  auto& content = box(parts_, Gtk::ORIENTATION_VERTICAL, ui::space::S_3);
  if (const auto message = nextMessage(view)) {
    auto& m = text(parts_, *message, ui::TextVariant::Body, ui::TextTone::Ink2);
    m.setSize(ui::TextSize::Lg);
    wrap(m);
    content.pack_start(m, false, false);
  } else {
    if (const auto resumes = resumesLine(view)) {
      auto& banner = parts_.make<ui::Banner>(shared::Tone::Info, *resumes);
      banner.setIcon(ui::Glyph::Repeat2);
      content.pack_start(banner, false, false);
    }
    if (view.next.size() == 1) {
      const auto& step = view.next.front();
      HeadLook look;
      look.size = HeadSize::Lg;
      look.compact = o.compact;
      look.phone = o.phone;
      look.line = nextStartLine(step, view);
      content.pack_start(startHead(parts_, step, view, look), false, false);
      timeRow(parts_, content, step, view);
      stateRow(parts_, content, step, view);
    } else if (compactLanes(static_cast<std::int64_t>(view.next.size()))) {
      for (const auto& step : view.next) {
        content.pack_start(laneRow(parts_, step, view, false, stepLook(step, view),
                                   step.opens_category.value_or(false)),
                           false, false);
      }
    } else {
      auto& row = columns(parts_, o.phone);
      for (const auto& step : view.next) {
        auto& column = box(parts_, Gtk::ORIENTATION_VERTICAL, ui::space::S_2);
        laneHead(parts_, column, step.lane);
        const bool opens = step.opens_category.value_or(false);
        if (opens) {
          auto& band = box(parts_, Gtk::ORIENTATION_VERTICAL, 2, css::NEWCAT_HEAD);
          band.pack_start(text(parts_, "Nová kategorie", ui::TextVariant::Eyebrow,
                               ui::TextTone::Ink, css::INK_NEWCAT),
                          false, false);
          auto& name = text(parts_, newCategoryName(step, view), ui::TextVariant::Name,
                            ui::TextTone::Ink, css::INK_NEWCAT);
          name.setSize(ui::TextSize::Lg);
          wrap(name);
          band.pack_start(name, false, false);
          column.pack_start(band, false, false);
          if (!o.phone) {
            auto& button = parts_.make<ui::Button>(
                "Přejít na novou kategorii", ui::ButtonVariant::Secondary, ui::ButtonSize::Sm);
            button.setBlock(true);
            const std::string panel = step.panel;
            button.signalPress().connect([this, panel] {
              if (onLaneSwitch_) onLaneSwitch_(panel);
            });
            switches_[panel] = &button;
            column.pack_start(button, false, false);
          }
        }
        HeadLook look;
        look.size = HeadSize::Md;
        look.compact = o.compact;
        look.phone = o.phone;
        look.line = opens ? "" : newCategoryName(step, view);
        column.pack_start(startHead(parts_, step, view, look), false, false);
        timeRow(parts_, column, step, view);
        stateRow(parts_, column, step, view);
        column.set_size_request(LANE_COLUMN_MIN, -1);
        row.pack_start(column, true, true);
      }
      content.pack_start(row, false, false);
    }
  }
  scroll.add(content);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroll.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
  bodyBox.pack_start(scroll, true, true);
  pack_start(bodyBox, true, true);

  // 4. The call button at the foot, when it stands here.
  if (call) {
    detach(*call);
    call->get_style_context()->add_class(css::CALL_FOOT);
    pack_end(*call, false, false);
  }
  show_all_children();
}

}  // namespace velto::screens::moderator
