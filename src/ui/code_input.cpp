/*
 * Draws a row of code boxes under one text field laid over a drawing area: the field takes the
 * input, and `drawBoxes` paints each box from `chars_`, which only the owner sets. Changes to the
 * text, caret, selection or focus queue a redraw, and `marked` turns the field's caret into the
 * index of the box that gets the ring. `describe` keeps the field's accessible description,
 * described-by relations and invalid state in step with the hint and error labels; `setHint`,
 * `setError` and the constructor call it. Box sizes come from `codeBoxMetrics`, chosen by whether
 * `phone_` matches, and from the drawing's allocated width.
 */
#include "ui/code_input.hpp"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/a11y.hpp"
#include "ui/draw.hpp"
#include "ui/fonts.hpp"
#include "ui/language.hpp"
#include "ui/state_style.hpp"

namespace velto::ui {

namespace {

constexpr int MAX_BOX_WIDTH = 54;
constexpr int FRAME = 2;
constexpr int RING = 3;
constexpr int DASH_HEIGHT = 3;
// The error's line sits this much closer to what stands above it.
constexpr int ERROR_PULL = 4;

}  // namespace

// Walks the UTF-8 text one character at a time up to the caret, counting only characters that are
// neither a dash nor whitespace. Example: text "AB-C", caret 4, charsCount 3, length 8 counts A, B
// and C, and min(3, 3, 7) gives box 3. Without a caret, charsCount 8 and length 8 give min(8, 7) =
// 7.
int markedBox(std::string_view text, std::optional<int> caret, int charsCount, int length) {
  // The index of the final box; the max keeps it at 0 when length is zero or less.
  const int last = std::max(0, length - 1);
  if (!caret) return std::min(charsCount, last);
  int counted = 0;
  int position = 0;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  while (p < end && position < *caret) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    // -1 marks an invalid sequence and -2 a truncated one; counting stops there and keeps what it
    // has.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) break;
    if (c != '-' && !g_unichar_isspace(c)) ++counted;
    p = g_utf8_next_char(p);
    ++position;
  }
  return std::min({counted, charsCount, last});
}

CodeBoxMetrics codeBoxMetrics(bool phone) {
  // Phone: gap 4, height 52, dash width 8, text 1.625 rem; otherwise gap 6, height 72, dash width
  // 14, text 2.25 rem.
  return phone ? CodeBoxMetrics{4, 52, 8, 1.625} : CodeBoxMetrics{6, 72, 14, 2.25};
}

// The length is held at 1 or more, so `boxRects` never divides by zero; a group of 0 or less draws
// no dashes, since every group test asks for group_ > 0.
CodeInput::CodeInput(const Glib::ustring& label, int length, int group)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      label_(label),
      errorLine_(Gtk::ORIENTATION_HORIZONTAL, space::S_1),
      errorIcon_(Glyph::CircleAlert),
      phone_(*this),
      length_(std::max(1, length)),
      group_(group) {
  get_style_context()->add_class(css::CODE_INPUT);
  laysOutOwnText(boxes_);
  label_.get_style_context()->add_class(css::CODE_LABEL);
  label_.set_xalign(0);
  label_.set_mnemonic_widget(entry_);
  // The mnemonic alone leaves the field nameless to a reader.
  a11y::setName(entry_, label);
  a11y::relate(entry_, ATK_RELATION_LABELLED_BY, label_);
  hint_.get_style_context()->add_class(css::CODE_HINT);
  hint_.set_xalign(0);
  hint_.set_line_wrap(true);
  errorLine_.get_style_context()->add_class(css::CODE_ERROR);
  error_.set_xalign(0);
  error_.set_line_wrap(true);
  errorLine_.pack_start(errorIcon_, Gtk::PACK_SHRINK);
  errorLine_.pack_start(error_, Gtk::PACK_EXPAND_WIDGET);

  entry_.get_style_context()->add_class(css::CODE_ENTRY);
  // 0 sets no length limit, so a paste or autofill longer than the boxes still reaches the owner,
  // who makes `chars` of it.
  entry_.set_max_length(0);
  entry_.set_has_frame(false);
  entry_.set_halign(Gtk::ALIGN_FILL);
  entry_.set_valign(Gtk::ALIGN_FILL);
  boxes_.signal_draw().connect(sigc::mem_fun(*this, &CodeInput::drawBoxes));
  overlay_.add(boxes_);
  overlay_.add_overlay(entry_);
  // Clicks over the boxes land in the field, not in the drawing under it.
  overlay_.set_overlay_pass_through(entry_, false);

  // The ring follows the caret, so typing, moving the caret and changing the selection each read
  // it again.
  entry_.signal_changed().connect([this] { readCaret(); });
  entry_.property_cursor_position().signal_changed().connect([this] { readCaret(); });
  entry_.property_selection_bound().signal_changed().connect([this] { readCaret(); });
  // The ring shows only while the field has focus, so gaining or losing it redraws; returning
  // false lets the default handlers run.
  entry_.signal_focus_in_event().connect(
      [this](GdkEventFocus*) {
        boxes_.queue_draw();
        return false;
      },
      false);
  entry_.signal_focus_out_event().connect(
      [this](GdkEventFocus*) {
        boxes_.queue_draw();
        return false;
      },
      false);
  // The height leaves room for the ring above and below: 52 + 6 = 58 on a phone, 72 + 6 = 78
  // otherwise.
  phone_.signalChanged().connect([this](bool) {
    boxes_.set_size_request(-1, codeBoxMetrics(phone_.matches()).height + 2 * RING);
    boxes_.queue_draw();
  });
  // Starts at the non-phone height of 78; only the phone signal changes it.
  boxes_.set_size_request(-1, codeBoxMetrics(false).height + 2 * RING);

  // 8 px between the parts, 4 px less above the error's line. GTK 3 takes
  // no negative margin, so each part keeps its own gap above it.
  overlay_.set_margin_top(space::S_2);
  hint_.set_margin_top(space::S_2);
  errorLine_.set_margin_top(space::S_2 - ERROR_PULL);
  pack_start(label_, Gtk::PACK_SHRINK);
  pack_start(overlay_, Gtk::PACK_SHRINK);
  pack_start(hint_, Gtk::PACK_SHRINK);
  pack_start(errorLine_, Gtk::PACK_SHRINK);
  // The hint and the error icon are hidden after the children are shown and marked no-show-all, so
  // a later show_all from a parent cannot reveal them while they are empty.
  show_all_children();
  hint_.set_no_show_all(true);
  hint_.hide();
  errorIcon_.set_no_show_all(true);
  errorIcon_.hide();
  describe();
}

// Only redraws; the field's text is left as it is.
void CodeInput::setChars(const Glib::ustring& chars) {
  chars_ = chars;
  boxes_.queue_draw();
}

void CodeInput::setHint(const Glib::ustring& hint) {
  hint_.set_text(hint);
  hint_.set_visible(!hint.empty());
  describe();
}

void CodeInput::setError(const Glib::ustring& error) {
  // The line stays reserved; only its content comes and goes.
  error_.set_text(error);
  // The error label itself stays shown even when empty, so only the icon comes and goes.
  errorIcon_.set_visible(!error.empty());
  describe();
  boxes_.queue_draw();
}

// The field is what a reader lands on: described by the hint and the error
// that stand, invalid while the error does.
void CodeInput::describe() {
  const Glib::ustring& hint = hint_.get_text();
  const Glib::ustring& error = error_.get_text();
  Glib::ustring description = hint;
  // The hint comes first and the error follows after a space, e.g. "Eight characters" and "Too
  // short" give "Eight characters Too short".
  if (!error.empty()) description += (description.empty() ? "" : " ") + error;
  a11y::setDescription(entry_, description);
  // Each label is related to the field only while it holds text, so a reader is never pointed at
  // an empty line.
  for (auto [part, says] : {std::pair<Gtk::Widget*, bool>{&hint_, !hint.empty()},
                            std::pair<Gtk::Widget*, bool>{&error_, !error.empty()}}) {
    if (says) {
      a11y::relate(entry_, ATK_RELATION_DESCRIBED_BY, *part);
    } else {
      a11y::unrelate(entry_, ATK_RELATION_DESCRIBED_BY, *part);
    }
  }
  a11y::setState(entry_, ATK_STATE_INVALID_ENTRY, !error.empty());
}

void CodeInput::readCaret() {
  // Once a caret is read, `marked` follows it instead of falling back to the box after the last
  // character.
  caret_ = entry_.get_position();
  boxes_.queue_draw();
}

std::optional<int> CodeInput::marked() const {
  // The window's own focus: the mark stays while another window is in front.
  if (!entry_.is_focus()) return std::nullopt;
  // `chars_.size()` counts characters, not bytes, since it is a Glib::ustring.
  return markedBox(entry_.get_text().raw(), caret_, static_cast<int>(chars_.size()), length_);
}

std::vector<Gdk::Rectangle> CodeInput::boxRects() const {
  const CodeBoxMetrics m = codeBoxMetrics(phone_.matches());
  // One dash per group boundary: length 8 and group 4 give (8 - 1) / 4 = 1.
  const int dashes = group_ > 0 ? (length_ - 1) / group_ : 0;
  // Room for the marked box's ring on every side.
  const int width = boxes_.get_allocated_width() - 2 * RING;
  const int spare = width - (length_ - 1) * m.gap - dashes * (m.dashWidth + m.gap);
  // Example on a desktop 300 px wide: width 294, spare 294 - 7·6 - 1·(14 + 6) = 232, box 232 / 8 =
  // 29. At 500 px the box would be 54 and stays capped there, leaving spare room at the right; the
  // floor of 1 keeps boxes drawable in a very narrow allocation.
  const int box = std::clamp(spare / length_, 1, MAX_BOX_WIDTH);
  std::vector<Gdk::Rectangle> out;
  int x = RING;
  for (int i = 0; i < length_; ++i) {
    // A dash slot of dash width plus gap opens before the first box of each group after the first.
    if (i > 0 && group_ > 0 && i % group_ == 0) x += m.dashWidth + m.gap;
    out.emplace_back(x, RING, box, m.height);
    x += box + m.gap;
  }
  return out;
}

bool CodeInput::drawBoxes(const Cairo::RefPtr<Cairo::Context>& cr) {
  const CodeBoxMetrics m = codeBoxMetrics(phone_.matches());
  const std::vector<Gdk::Rectangle> rects = boxRects();
  const std::optional<int> mark = marked();
  const bool error = !error_.get_text().empty();
  const WindowMedia* media = WindowMedia::of(*this);
  // Without a window media the default root unit sizes the text; the font's size is textRem times
  // the root unit, in Pango units.
  const int rootUnit = media ? media->rootUnit() : ROOT_UNIT;

  Pango::FontDescription font = roleFont(FontRole::Mono, true);
  font.set_absolute_size(m.textRem * rootUnit * PANGO_SCALE);
  auto layout = boxes_.create_pango_layout("");
  layout->set_font_description(font);

  for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
    const Gdk::Rectangle& r = rects[i];
    if (i > 0 && group_ > 0 && i % group_ == 0) {
      setSource(cr, color::INK_3);
      // The dash fills the slot just before this box, vertically centred in the box height.
      cr->rectangle(r.get_x() - m.gap - m.dashWidth, r.get_y() + (m.height - DASH_HEIGHT) / 2.0,
                    m.dashWidth, DASH_HEIGHT);
      cr->fill();
    }
    const bool filled = i < static_cast<int>(chars_.size());
    const bool marked = mark && *mark == i;
    // The 2 px frame is stroked half a frame inside the rectangle, so it falls wholly within the
    // box.
    const double inset = FRAME / 2.0;
    if (marked) {
      // The ring stands outside the frame.
      roundedRect(cr, r.get_x() - RING / 2.0, r.get_y() - RING / 2.0, r.get_width() + RING,
                  r.get_height() + RING, radius::MD + RING / 2.0);
      setSource(cr, color::BLUE_TINT);
      cr->set_line_width(RING);
      cr->stroke();
    }
    roundedRect(cr, r.get_x() + inset, r.get_y() + inset, r.get_width() - FRAME,
                r.get_height() - FRAME, radius::MD);
    setSource(cr, error ? tone::ERR.tint : color::SHEET);
    cr->fill_preserve();
    // An error colours every frame and outranks the ring's blue, then a filled box, then an empty
    // one.
    setSource(cr, error    ? tone::ERR.ink
                  : marked ? color::BLUE
                  : filled ? color::INK
                           : color::RULE_2);
    cr->set_line_width(FRAME);
    cr->stroke();
    if (filled) {
      // Only as many boxes as `chars_` has characters show a character, each centred by its
      // measured pixel size.
      layout->set_text(chars_.substr(i, 1));
      int tw = 0;
      int th = 0;
      layout->get_pixel_size(tw, th);
      setSource(cr, color::INK);
      cr->move_to(r.get_x() + (r.get_width() - tw) / 2.0, r.get_y() + (r.get_height() - th) / 2.0);
      layout->show_in_cairo_context(cr);
    }
  }
  return true;
}

}  // namespace velto::ui
