/*
 * Builds the two-half setup frame and three small layout helpers: a heading block that resizes its
 * text for phones, a bin that caps its child's width, and a row that wraps its children onto new
 * lines. SetupFrame owns a dark rail column (brand, sub line, optional stage) and a scrolled paper
 * column (content, version) as internal children, and measures both in height-for-width mode.
 * follow() sets gaps and paddings from the phone and one-column watches, and it runs again
 * whenever any of the three watches changes. Allocation splits the frame side by side or stacked
 * and records the two rectangles, which on_draw paints before the children. The rail's text
 * colours come from a CSS provider that the constructor adds to the screen and the destructor
 * removes.
 */
#include "screens/setup_frame.hpp"

#include <gtk/gtk-a11y.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "live/device.hpp"
#include "screens/pairing_logic.hpp"
#include "ui/a11y.hpp"
#include "ui/draw.hpp"
#include "ui/tokens.hpp"

namespace velto::screens {

namespace {

// Style class on the rail box; setupCss scopes every rule under it, so the rail colours reach only
// text inside the dark half.
constexpr const char* RAIL_CLASS = "zaru-setup-rail";

// The brand: the mark ringed by 2 px of the rail's second shade, 14 px from its words.
constexpr int MARK_RING = 2;
constexpr int BRAND_GAP = 14;

// Padding of the dark half, a column beside the paper: 28 px by zaru-s-8.
constexpr int RAIL_PAD_Y = 28;
// The paper half, beside the dark one: its gaps, and its padding top, sides and bottom.
constexpr int PAPER_GAP = 22;
constexpr int PAPER_PAD_TOP = 56;
constexpr int PAPER_PAD_X = 48;
constexpr int PAPER_PAD_BOTTOM = 28;

// Margins for a box: top, both sides alike, bottom; pad() applies them as widget margins, not as
// CSS padding.
struct Padding {
  int top;
  int x;
  int bottom;
};

void pad(Gtk::Widget& widget, const Padding& p) {
  widget.set_margin_top(p.top);
  widget.set_margin_bottom(p.bottom);
  widget.set_margin_start(p.x);
  widget.set_margin_end(p.x);
}

// Three rules under the rail class: the rail itself and ink-classed text in it take the rail ink,
// dim text takes the rail's dim ink. The ink rule is there because a class colour on the text
// would otherwise beat the colour it inherits from the rail.
std::string setupCss() {
  using namespace ui;
  const std::string rail = std::string(".") + RAIL_CLASS;
  // The dim rule comes last: a dim text also carries the ink class.
  return rail + " { color: " + color::RAIL_INK.css() + "; }\n" + rail + " ." + css::INK +
         " { color: " + color::RAIL_INK.css() + "; }\n" + rail + " ." + SETUP_DIM_CLASS +
         " { color: " + color::RAIL_DIM.css() + "; }\n";
}

// Runs when the VeltoSetupHeading type is registered, through ExtraClassInit, and hands the class
// to ui::a11y::install with the container accessible as the base type.
void headingClassInit(void* klass, void*) {
  ui::a11y::install(klass, GTK_TYPE_CONTAINER_ACCESSIBLE);
}

// Word-and-char mode breaks a word longer than the line in the middle rather than letting it widen
// the label; used for the title, the brand name and the sub line.
void wrapAnywhere(Gtk::Label& label) {
  label.set_line_wrap(true);
  label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
}

}  // namespace

// ------------------------------------------------------------------ heading ---

SetupHeading::SetupHeading()
    : Glib::ObjectBase("VeltoSetupHeading"),
      Glib::ExtraClassInit(&headingClassInit),
      Gtk::Box(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
      title_({}, ui::TextVariant::Name),
      phone_(*this) {
  // Heading level 1 and paragraph mark the two texts' roles for assistive technology.
  title_.setElement(ui::TextElement::Heading, 1);
  lead_.setTone(ui::TextTone::Ink2);
  lead_.setElement(ui::TextElement::Paragraph);
  wrapAnywhere(title_);
  // The lead wraps at word boundaries only, the default mode.
  lead_.set_line_wrap(true);
  pack_start(title_, Gtk::PACK_SHRINK);
  pack_start(lead_, Gtk::PACK_SHRINK);
  show_all_children();
  // Starts with the non-phone sizes; the connection below switches them whenever the phone watch
  // reports a change.
  follow(false);
  phone_.signalChanged().connect([this](bool phone) { follow(phone); });
}

void SetupHeading::setTitle(const Glib::ustring& title) {
  title_.setContent(title);
}

void SetupHeading::setLead(const Glib::ustring& lead) {
  lead_.setContent(lead);
}

void SetupHeading::setLive(bool live) {
  ui::a11y::setAttribute(*this, ui::a11y::LIVE, live ? ui::a11y::POLITE : "");
}

void SetupHeading::follow(bool phone) {
  // Phone: title Xl and lead Sm; otherwise each is one step larger, X2l and Md.
  title_.setSize(phone ? ui::TextSize::Xl : ui::TextSize::X2l);
  lead_.setSize(phone ? ui::TextSize::Sm : ui::TextSize::Md);
}

// ---------------------------------------------------------------- max width ---

MaxWidth::MaxWidth(int maxWidth) : maxWidth_(maxWidth) {
  // No window of its own: it draws into its parent's, and its allocation is in the parent's
  // coordinates.
  set_has_window(false);
}

Gtk::SizeRequestMode MaxWidth::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

// The natural width is capped at maxWidth_ but never below the child's minimum: a child of 200/900
// with a cap of 600 gives 200/600, one of 700/900 gives 700/700.
void MaxWidth::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  const Gtk::Widget* child = get_child();
  if (!child || !child->get_visible()) return;
  child->get_preferred_width(minimum, natural);
  natural = std::max(minimum, std::min(natural, maxWidth_));
}

void MaxWidth::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  const Gtk::Widget* child = get_child();
  if (child && child->get_visible()) child->get_preferred_height(minimum, natural);
}

// Measures the child at the width it will really get, so a 1000 px offer with a 600 px cap asks
// for the height at 600.
void MaxWidth::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = 0;
  const Gtk::Widget* child = get_child();
  if (!child || !child->get_visible()) return;
  child->get_preferred_height_for_width(std::min(width, maxWidth_), minimum, natural);
}

void MaxWidth::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

// The child gets the full height and starts at the left edge; its width is the offer capped at
// maxWidth_, but raised back to its minimum, so a 300 px allocation still gives a child with a 400
// px minimum 400 px.
void MaxWidth::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  Gtk::Widget* child = get_child();
  if (!child || !child->get_visible()) return;
  int minimum = 0;
  int natural = 0;
  child->get_preferred_width(minimum, natural);
  const int width = std::max(minimum, std::min(allocation.get_width(), maxWidth_));
  Gtk::Allocation inner(allocation.get_x(), allocation.get_y(), width, allocation.get_height());
  child->size_allocate(inner);
}

// ----------------------------------------------------------------- wrap row ---

WrapRow::WrapRow(int gap) : gap_(gap) {
  set_has_window(false);
}

// Detaches each child still held, so none keeps this container as its parent once it is gone.
WrapRow::~WrapRow() {
  for (Gtk::Widget* child : std::vector<Gtk::Widget*>(children_)) child->unparent();
}

GType WrapRow::child_type_vfunc() const {
  return Gtk::Widget::get_type();
}

// includeInternals is ignored: the row has no internal children, only the ones in children_.
void WrapRow::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // A callback may remove the child it is given.
  for (Gtk::Widget* child : std::vector<Gtk::Widget*>(children_)) callback(child->gobj(), data);
}

// Order of adding is the left-to-right order in which place() lays the children out.
void WrapRow::on_add(Gtk::Widget* child) {
  children_.push_back(child);
  child->set_parent(*this);
  queue_resize();
}

// A widget that is not a child is ignored.
void WrapRow::on_remove(Gtk::Widget* child) {
  const auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  children_.erase(it);
  child->unparent();
  queue_resize();
}

Gtk::SizeRequestMode WrapRow::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

// The minimum is the widest single minimum, since each child can sit on a line of its own; the
// natural is every visible child on one line with a gap between neighbours: naturals 80, 120 and
// 60 with a gap of 8 give 276.
void WrapRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  int shown = 0;
  for (const Gtk::Widget* child : children_) {
    if (!child->get_visible()) continue;
    int min = 0, nat = 0;
    child->get_preferred_width(min, nat);
    minimum = std::max(minimum, min);
    natural += nat + (shown++ > 0 ? gap_ : 0);
  }
}

// Measured at the natural one-line width, every child fits on the first line, so the height is
// that of the tallest child.
void WrapRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int width = 0;
  get_preferred_width_vfunc(minimum, width);
  minimum = natural = place(width, nullptr);
}

void WrapRow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = place(width, nullptr);
}

void WrapRow::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

// Lines are filled greedily, and the same pass serves measuring (places null) and allocating, so
// the two agree. A child that would pass the right edge starts a new line unless it is already
// first on its line. Width 200, gap 8, naturals 120, 90, 60 with heights 30, 40, 20: the first
// goes at (0,0); the second would reach 218, so it goes at (0,38); the third fits at (98,38); the
// height is 38 + 40 = 78.
int WrapRow::place(int width, std::vector<Gdk::Rectangle>* places) const {
  int x = 0;
  int y = 0;
  int line = 0;  // the height of the line being filled
  for (const Gtk::Widget* child : children_) {
    if (!child->get_visible()) continue;
    int min = 0, nat = 0;
    child->get_preferred_width(min, nat);
    // A child is shrunk to the row width when narrower than its natural, but never below its
    // minimum.
    const int w = std::max(min, std::min(nat, width));
    if (x > 0 && x + w > width) {
      x = 0;
      y += line + gap_;
      line = 0;
    }
    int h = 0;
    child->get_preferred_height_for_width(w, min, h);
    if (places) places->emplace_back(x, y, w, h);
    line = std::max(line, h);
    x += w + gap_;
  }
  return y + line;
}

// Both loops skip the same hidden children in the same order, so the i-th place belongs to the
// i-th visible child.
void WrapRow::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  std::vector<Gdk::Rectangle> places;
  place(allocation.get_width(), &places);
  std::size_t i = 0;
  for (Gtk::Widget* child : children_) {
    if (!child->get_visible()) continue;
    const Gdk::Rectangle& p = places[i++];
    Gtk::Allocation a(allocation.get_x() + p.get_x(), allocation.get_y() + p.get_y(), p.get_width(),
                      p.get_height());
    child->size_allocate(a);
  }
}

// -------------------------------------------------------------------- frame ---

SetupFrame::SetupFrame()
    : Glib::ObjectBase("VeltoSetupFrame"),
      style_(Gtk::CssProvider::create()),
      screen_(Gdk::Screen::get_default()),
      rail_(Gtk::ORIENTATION_VERTICAL),
      brand_(Gtk::ORIENTATION_HORIZONTAL, BRAND_GAP),
      mark_(ui::brand::MARK_PAIRING.side, ui::brand::MARK_PAIRING.radius, MARK_RING),
      brandText_(Gtk::ORIENTATION_VERTICAL),
      name_("ORSAV · Halová aplikace", ui::TextVariant::Name),
      stage_(Gtk::ORIENTATION_VERTICAL),
      paper_(Gtk::ORIENTATION_VERTICAL),
      version_(appVersionLine(live::APP_VERSION)),
      oneColumn_(*this, SETUP_ONE_COLUMN_QUERY),
      tall_(*this, SETUP_TALL_QUERY),
      phone_(*this) {
  // With no window of its own, on_draw paints into the parent's; redrawing on every allocation
  // repaints both faces, since their split moves with the size.
  set_has_window(false);
  set_redraw_on_allocate(true);
  style_->load_from_data(setupCss());
  // Above the theme: on the rail, these colours win over the ink classes.
  Gtk::StyleContext::add_provider_for_screen(screen_, style_,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);

  rail_.get_style_context()->add_class(RAIL_CLASS);
  mark_.set_valign(Gtk::ALIGN_CENTER);
  name_.setSize(ui::TextSize::Lg);
  sub_.setSize(ui::TextSize::Xs);
  sub_.get_style_context()->add_class(SETUP_DIM_CLASS);
  wrapAnywhere(name_);
  wrapAnywhere(sub_);
  brandText_.set_valign(Gtk::ALIGN_CENTER);
  brandText_.pack_start(name_, Gtk::PACK_SHRINK);
  brandText_.pack_start(sub_, Gtk::PACK_SHRINK);
  brand_.pack_start(mark_, Gtk::PACK_SHRINK);
  brand_.pack_start(brandText_, Gtk::PACK_EXPAND_WIDGET);
  stage_.set_valign(Gtk::ALIGN_CENTER);
  // Keeps rail_.show_all() below from showing the stage; it stays hidden, taking no space or
  // spacing, until setSide shows it.
  stage_.set_no_show_all(true);
  rail_.pack_start(brand_, Gtk::PACK_SHRINK);
  rail_.pack_start(stage_, Gtk::PACK_EXPAND_WIDGET);

  version_.setTone(ui::TextTone::Ink3);
  version_.setSize(ui::TextSize::Xs);
  version_.set_line_wrap(true);
  version_.set_margin_top(ui::space::S_4);
  paper_.pack_end(version_, Gtk::PACK_SHRINK);
  // Never a horizontal scrollbar: the paper column always gets the paper width, and only its
  // height scrolls.
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.set_shadow_type(Gtk::SHADOW_NONE);
  scroll_.add(paper_);
  // Adding a box makes the scrolled window wrap it in a Viewport, which carries its own shadow;
  // that one is turned off too.
  if (auto* viewport = scroll_.get_child()) {
    static_cast<Gtk::Viewport*>(viewport)->set_shadow_type(Gtk::SHADOW_NONE);
  }

  // The halves are parented directly rather than added, since on_add does nothing; forall_vfunc
  // reports exactly these two.
  rail_.set_parent(*this);
  scroll_.set_parent(*this);
  rail_.show_all();
  scroll_.show_all();

  // Runs once for the current window, then again on any change of the three watches.
  follow();
  for (ui::MediaWatch* watch : {&oneColumn_, &tall_, static_cast<ui::MediaWatch*>(&phone_)}) {
    watch->signalChanged().connect([this](bool) { follow(); });
  }
}

// The internal children are detached before the frame goes; the provider is then taken off the
// screen, where it would otherwise keep styling rails of other frames.
SetupFrame::~SetupFrame() {
  rail_.unparent();
  scroll_.unparent();
  Gtk::StyleContext::remove_provider_for_screen(screen_, style_);
}

void SetupFrame::setSub(const Glib::ustring& sub) {
  sub_.setContent(sub);
}

void SetupFrame::setCompact(bool compact) {
  // Only a real change triggers a new layout.
  if (compact == compact_) return;
  compact_ = compact;
  queue_resize();
}

void SetupFrame::setSide(Gtk::Widget& side) {
  // The stage holds one side at a time; the previous one is taken out but not destroyed, since the
  // frame does not own it.
  if (side_) stage_.remove(*side_);
  side_ = &side;
  stage_.pack_start(side, Gtk::PACK_SHRINK);
  side.show();
  // The stage is shown only here, so a frame without a side never shows it.
  stage_.show();
}

void SetupFrame::addContent(Gtk::Widget& part) {
  paper_.pack_start(part, Gtk::PACK_SHRINK);
}

// Gaps and paddings for the window the frame is in now.
void SetupFrame::follow() {
  using namespace ui::space;
  const bool phone = phone_.matches();
  const bool stacked = oneColumn_.matches();
  // Phone wins over one column: a phone window gets the tightest spacing even though it is also
  // stacked. Side by side, the rail is padded 28 px top and bottom and the paper 56 top, 48 sides,
  // 28 bottom.
  if (phone) {
    rail_.set_spacing(S_3);
    pad(rail_, {S_3, S_4, S_3});
    stage_.set_spacing(S_3);
    pad(stage_, {0, 0, 0});
    paper_.set_spacing(S_4);
    pad(paper_, {S_5, S_4, S_4});
  } else if (stacked) {
    rail_.set_spacing(S_5);
    pad(rail_, {S_5, S_6, S_5});
    stage_.set_spacing(S_5);
    pad(stage_, {S_2, 0, S_2});
    paper_.set_spacing(PAPER_GAP);
    pad(paper_, {S_8, S_6, S_5});
  } else {
    rail_.set_spacing(S_5);
    pad(rail_, {RAIL_PAD_Y, S_8, RAIL_PAD_Y});
    stage_.set_spacing(S_5);
    pad(stage_, {0, 0, 0});
    paper_.set_spacing(PAPER_GAP);
    pad(paper_, {PAPER_PAD_TOP, PAPER_PAD_X, PAPER_PAD_BOTTOM});
  }
  queue_resize();
}

// Side by side the rail takes half the width; compact, 34 % of it but at least 280 px and never
// more than all of it: 1000 gives 340, 700 gives 280, 250 gives 250.
int SetupFrame::railWidth(int width) const {
  if (compact_) {
    const int share = static_cast<int>(std::lround(width * SETUP_COMPACT_SHARE));
    return std::min(width, std::max(SETUP_COMPACT_MIN_WIDTH, share));
  }
  return width / 2;
}

// Stacked, the rail takes its natural height at the full width, raised to 40 % of the height in a
// tall window when a non-compact frame has a stage, and never more than the whole height: a height
// of 1200 with a natural of 300 gives 480.
int SetupFrame::railHeight(int width, int height) const {
  int minimum = 0;
  int natural = 0;
  rail_.get_preferred_height_for_width(width, minimum, natural);
  int rail = natural;
  // Only a stage fills a tall dark half; a compact one holds the mark alone.
  if (tall_.matches() && side_ && !compact_) {
    rail = std::max(rail, static_cast<int>(std::lround(height * SETUP_TALL_SHARE)));
  }
  return std::min(height, rail);
}

GType SetupFrame::child_type_vfunc() const {
  // Its two halves are its own; nothing is added from outside.
  return G_TYPE_NONE;
}

// Both halves are reported whatever includeInternals says, since the frame has no other children.
void SetupFrame::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  callback(GTK_WIDGET(rail_.gobj()), data);
  callback(GTK_WIDGET(scroll_.gobj()), data);
}

// Nothing is added or removed from outside; the halves are attached with set_parent and detached
// in the destructor.
void SetupFrame::on_add(Gtk::Widget*) {}
void SetupFrame::on_remove(Gtk::Widget*) {}

Gtk::SizeRequestMode SetupFrame::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

// Stacked, the widest half decides; side by side, the two widths add up.
void SetupFrame::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int railMin = 0, railNat = 0, paperMin = 0, paperNat = 0;
  rail_.get_preferred_width(railMin, railNat);
  scroll_.get_preferred_width(paperMin, paperNat);
  if (oneColumn_.matches()) {
    minimum = std::max(railMin, paperMin);
    natural = std::max(railNat, paperNat);
  } else {
    minimum = railMin + paperMin;
    natural = railNat + paperNat;
  }
}

// Stacked, the rail always counts at its natural height while the paper may shrink to its minimum,
// since only the paper scrolls.
void SetupFrame::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int railMin = 0, railNat = 0, paperMin = 0, paperNat = 0;
  rail_.get_preferred_height(railMin, railNat);
  scroll_.get_preferred_height(paperMin, paperNat);
  if (oneColumn_.matches()) {
    minimum = railNat + paperMin;
    natural = railNat + paperNat;
  } else {
    minimum = std::max(railMin, paperMin);
    natural = std::max(railNat, paperNat);
  }
}

// Side by side, each half is measured at the width allocation will give it, the paper's floored at
// 0, and the taller half decides.
void SetupFrame::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  int railMin = 0, railNat = 0, paperMin = 0, paperNat = 0;
  if (oneColumn_.matches()) {
    rail_.get_preferred_height_for_width(width, railMin, railNat);
    scroll_.get_preferred_height_for_width(width, paperMin, paperNat);
    minimum = railNat + paperMin;
    natural = railNat + paperNat;
    return;
  }
  const int rail = railWidth(width);
  rail_.get_preferred_height_for_width(rail, railMin, railNat);
  scroll_.get_preferred_height_for_width(std::max(0, width - rail), paperMin, paperNat);
  minimum = std::max(railMin, paperMin);
  natural = std::max(railNat, paperNat);
}

void SetupFrame::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

// The areas are relative to the frame; the children get them offset by the frame's position, since
// the frame has no window.
void SetupFrame::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  const int width = allocation.get_width();
  const int height = allocation.get_height();
  if (oneColumn_.matches()) {
    const int rail = railHeight(width, height);
    railArea_ = Gdk::Rectangle(0, 0, width, rail);
    paperArea_ = Gdk::Rectangle(0, rail, width, height - rail);
  } else {
    const int rail = railWidth(width);
    railArea_ = Gdk::Rectangle(0, 0, rail, height);
    paperArea_ = Gdk::Rectangle(rail, 0, width - rail, height);
  }
  for (auto [child, area] : {std::pair<Gtk::Widget*, const Gdk::Rectangle*>{&rail_, &railArea_},
                             {&scroll_, &paperArea_}}) {
    Gtk::Allocation a(allocation.get_x() + area->get_x(), allocation.get_y() + area->get_y(),
                      area->get_width(), area->get_height());
    child->size_allocate(a);
  }
}

// Paints the whole frame in the sheet colour, then the last rail area in the rail colour, and only
// then draws the children over both.
bool SetupFrame::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  ui::setSource(cr, ui::color::SHEET);
  cr->paint();
  ui::setSource(cr, ui::color::RAIL);
  cr->rectangle(railArea_.get_x(), railArea_.get_y(), railArea_.get_width(),
                railArea_.get_height());
  cr->fill();
  return Gtk::Container::on_draw(cr);
}

}  // namespace velto::screens
