#include "ui/send_state.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui/draw.hpp"
#include "ui/fonts.hpp"
#include "ui/state_style.hpp"

namespace velto::ui {

double emPx(const Gtk::Widget& widget) {
  const Pango::FontDescription font =
      const_cast<Gtk::Widget&>(widget).get_style_context()->get_font();
  const double size = font.get_size() / double(PANGO_SCALE);
  return font.get_size_is_absolute() ? size : size * 96.0 / 72.0;
}

namespace {

const char* kindKey(SendKind kind) {
  switch (kind) {
    case SendKind::Sending:
      return "sending";
    case SendKind::Saved:
      return "saved";
    case SendKind::Idle:
      break;
  }
  return "idle";
}

// The count the reserved width makes room for: up to three digits of tabular
// figures never widen it.
constexpr int WIDEST_COUNT = 999;
constexpr int GAP = 8;

Glyph kindGlyph(SendKind kind) {
  switch (kind) {
    case SendKind::Sending:
      return Glyph::LoaderCircle;
    case SendKind::Saved:
      return Glyph::CloudUpload;
    case SendKind::Idle:
      break;
  }
  return Glyph::CheckCheck;
}

}  // namespace

SendState::SendState(int sending, int saved)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      icon_(Glyph::CheckCheck),
      words_(sendWords(sending, saved)) {
  get_style_context()->add_class(css::SEND);
  set_valign(Gtk::ALIGN_CENTER);
  text_.set_single_line_mode(true);
  text_.set_ellipsize(Pango::ELLIPSIZE_END);
  text_.set_xalign(0);
  // The gap goes with the visible words: the words for the ear alone take
  // no room, not even a gap.
  text_.set_margin_start(GAP);
  {
    Pango::AttrList attrs = roleAttributes(FontRole::Text, true);
    text_.set_attributes(attrs);
  }
  pack_start(icon_, Gtk::PACK_SHRINK);
  pack_start(hidden_, Gtk::PACK_SHRINK);
  pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
  text_.set_no_show_all(true);
  hidden_.set_no_show_all(true);
  refresh();
}

void SendState::setCounts(int sending, int saved) {
  SendWords next = sendWords(sending, saved);
  if (next.kind == words_.kind && next.text == words_.text) return;
  words_ = std::move(next);
  refresh();
}

void SendState::setNarrow(bool narrow) {
  if (narrow == narrow_) return;
  narrow_ = narrow;
  refresh();
  queue_resize();
}

void SendState::refresh() {
  auto style = get_style_context();
  for (SendKind k : {SendKind::Sending, SendKind::Saved, SendKind::Idle}) {
    style->remove_class(sendStateClass(kindKey(k)));
  }
  style->add_class(sendStateClass(kindKey(words_.kind)));
  icon_.setGlyph(kindGlyph(words_.kind));
  icon_.setTurning(words_.kind == SendKind::Sending ? SEND_TURN_MS : 0);
  if (narrow_) {
    // The words up to the last space are for the ear; the count stays in sight.
    const std::string& text = words_.text;
    const auto space = text.rfind(' ');
    if (words_.kind == SendKind::Idle || space == std::string::npos) {
      ui::setText(hidden_, text);
      ui::setText(text_, "");
    } else {
      ui::setText(hidden_, text.substr(0, space + 1));
      ui::setText(text_, text.substr(space + 1));
    }
  } else {
    ui::setText(hidden_, "");
    ui::setText(text_, words_.text);
  }
  text_.set_visible(!text_.get_text().empty());
  hidden_.set_visible(!hidden_.get_text().empty());
  a11y::setName(*this, words_.text);
}

void SendState::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // A fixed width, so the bar never shifts as the counts change: the widest
  // of what any state shows in the current font, and never less than the
  // em width the bar is laid out for.
  std::vector<std::string> shown;
  for (const SendWords& w :
       {sendWords(0, 0), sendWords(WIDEST_COUNT, 0), sendWords(0, WIDEST_COUNT)}) {
    if (!narrow_) {
      shown.push_back(w.text);
    } else if (!w.count.empty()) {
      shown.push_back(w.count);
    }
  }
  auto& label = const_cast<Gtk::Label&>(text_);
  auto layout = label.create_pango_layout("");
  // The style's font as it is now: the label's own drawing context takes a
  // new font only once it has been restyled, a frame later.
  layout->set_font_description(label.get_style_context()->get_font());
  Pango::AttrList attributes = label.get_attributes();
  layout->set_attributes(attributes);
  int words = 0;
  for (const std::string& text : shown) {
    layout->set_text(text);
    int w = 0;
    int h = 0;
    layout->get_pixel_size(w, h);
    words = std::max(words, w);
  }
  int iconMin = 0;
  int iconNat = 0;
  icon_.get_preferred_width(iconMin, iconNat);
  const int content = iconNat + (words > 0 ? GAP + words : 0);
  const int floor =
      static_cast<int>(std::lround(emPx(*this) * (narrow_ ? SEND_NARROW_WIDTH_EM : SEND_WIDTH_EM)));
  minimum = natural = std::max(floor, content);
}

}  // namespace velto::ui
