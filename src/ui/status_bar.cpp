/*
 * Draws the status rail: a custom container that parents a fixed set of parts itself and places
 * each one by hand. On every allocation, `barFolding` chooses from the bar's width and the
 * window's width which parts show and how wide they may be. `applyFolding` puts that choice on the
 * parts, then layout runs left to right, with the connection light and send state pinned to the
 * right end and the middle taking what is left. The `who` part is a plain box or a button,
 * depending on whether there is a handler or debug is on, and `moveWho` moves its shared content
 * when that changes. A notice replaces the context, and its key retriggers the glow.
 */
#include "ui/status_bar.hpp"

#include <gtk/gtk-a11y.h>

#include <algorithm>
#include <cmath>

#include "ui/a11y.hpp"
#include "ui/draw.hpp"
#include "ui/fonts.hpp"
#include "ui/layout.hpp"
#include "ui/state_style.hpp"
#include "ui/strings.hpp"

namespace velto::ui {

namespace {

constexpr int BRAND_RING = 2;
constexpr int SEPARATOR_INSET = 14;
constexpr int STRIPE_HEIGHT = 6;
constexpr int STRIPE_BAND = 10;
constexpr int DEBUG_DROP = 3;
constexpr int WHO_GLYPH = 24;
constexpr int CHEVRON = 20;
constexpr int NOTICE_ICON = 22;
constexpr int NOTICE_ICON_COMPACT = 18;
constexpr int MORE_DISC = 30;
constexpr double WHO_MIN_EM = 4;
constexpr double DEBUG_LEADING = 1.15;

void noticeClassInit(void* klass, void*) {
  a11y::install(klass, GTK_TYPE_CONTAINER_ACCESSIBLE);
}

}  // namespace

// ------------------------------------------------------------- brand mark ---

BrandMark::BrandMark(int side, int radius, int ring) : side_(side), radius_(radius), ring_(ring) {
  // The request includes the ring on both sides; for example, side 28 with ring 2 asks for 32 by
  // 32.
  set_size_request(side + 2 * ring, side + 2 * ring);
  a11y::setRole(*this, ATK_ROLE_REDUNDANT_OBJECT);
}

bool BrandMark::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The mark is centred in whatever space it is allocated, even when that is larger than its
  // request.
  const double x = (get_allocated_width() - side_) / 2.0;
  const double y = (get_allocated_height() - side_) / 2.0;
  // The ring is a larger rounded rectangle whose radius grows by the ring, so its outline stays
  // parallel to the inner square.
  roundedRect(cr, x - ring_, y - ring_, side_ + 2 * ring_, side_ + 2 * ring_, radius_ + ring_);
  setSource(cr, color::RAIL_2);
  cr->fill();
  roundedRect(cr, x, y, side_, side_, radius_);
  // The clip keeps the red paint and the blue triangle inside the inner square's rounded corners.
  cr->clip();
  setSource(cr, brand::RED);
  cr->paint();
  // The split runs from the lower left corner to the upper right one.
  cr->move_to(x, y);
  cr->line_to(x + side_, y);
  cr->line_to(x, y + side_);
  cr->close_path();
  setSource(cr, brand::BLUE);
  cr->fill();
  return true;
}

// ------------------------------------------------------------ notice box ---

NoticeBox::NoticeBox()
    : Glib::ObjectBase("VeltoNoticeBox"),
      Glib::ExtraClassInit(&noticeClassInit),
      Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, space::S_2),
      icon_(Glyph::TriangleAlert, NOTICE_ICON) {
  get_style_context()->add_class(css::NOTICE);
  // Both controls drop the button class and relief, so they read as part of the notice rather than
  // as buttons.
  for (ButtonControl* b : {&message_, &more_}) {
    b->get_style_context()->remove_class(css::BUTTON);
    b->set_relief(Gtk::RELIEF_NONE);
  }
  icon_.set_valign(Gtk::ALIGN_CENTER);
  messageLabel_.set_xalign(0);
  messageLabel_.set_line_wrap(true);
  messageLabel_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // The message wraps to at most two lines, and anything beyond is ellipsized at the end.
  messageLabel_.set_lines(2);
  messageLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
  Pango::AttrList attrs = roleAttributes(FontRole::Text, true);
  pango_attr_list_insert(attrs.gobj(), pango_attr_line_height_new(1.2));
  messageLabel_.set_attributes(attrs);
  message_.add(messageLabel_);
  message_.set_valign(Gtk::ALIGN_CENTER);
  Pango::AttrList moreAttrs = roleAttributes(FontRole::Num, true);
  moreLabel_.set_attributes(moreAttrs);
  more_.add(moreLabel_);
  more_.set_size_request(size::TOUCH_MIN, -1);
  // The handler runs before the button's own drawing, and `drawDisc` returns false so the label is
  // then drawn on top of the disc.
  more_.signal_draw().connect(sigc::mem_fun(*this, &NoticeBox::drawDisc), false);
  pack_start(icon_, Gtk::PACK_SHRINK);
  pack_start(message_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(more_, Gtk::PACK_SHRINK);
  message_.signal_clicked().connect([this] {
    if (onOpen_) onOpen_();
  });
  more_.signal_clicked().connect([this] {
    if (onOpen_) onOpen_();
  });
  show_all_children();
  // `set` decides whether "+N" shows; this keeps a parent's `show_all` from revealing it.
  more_.set_no_show_all(true);
}

bool NoticeBox::drawDisc(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double cx = more_.get_allocated_width() / 2.0;
  const double cy = more_.get_allocated_height() / 2.0;
  cr->arc(cx, cy, MORE_DISC / 2.0, 0, 2 * M_PI);
  setSource(cr, Rgba{color::INK.r, color::INK.g, color::INK.b, 0.32});
  cr->fill();
  return false;
}

void NoticeBox::set(const StatusNotice& notice) {
  const bool err = notice.tone == Tone::Err;
  toggleClass(*this, css::NOTICE_ERR, err);
  toggleClass(*this, css::NOTICE_WARN, !err);
  // An explicit icon wins; otherwise an error shows a crossed circle and a warning shows a
  // triangle.
  icon_.setGlyph(notice.icon.value_or(err ? Glyph::CircleX : Glyph::TriangleAlert));
  ui::setText(messageLabel_, notice.message);
  onOpen_ = notice.onOpen;
  // The message is a button only when there is something to open.
  message_.set_sensitive(static_cast<bool>(onOpen_));
  message_.set_can_focus(static_cast<bool>(onOpen_));
  if (onOpen_) a11y::setAttribute(message_, "haspopup", "dialog");
  // A count of zero or below hides "+N"; the label and name are refreshed only when it shows.
  more_.set_visible(notice.more > 0);
  if (notice.more > 0) {
    const std::string n = std::to_string(notice.more);
    ui::setText(moreLabel_, fill(S.more, n));
    a11y::setName(more_, fill(S.moreLabel, n));
  }
  // The action is swapped only when the pointer differs. The old one is removed from the box but
  // not destroyed, because the caller owns it.
  if (action_ != notice.action) {
    if (action_) remove(*action_);
    action_ = notice.action;
    if (action_) {
      action_->set_valign(Gtk::ALIGN_CENTER);
      pack_start(*action_, Gtk::PACK_SHRINK);
      action_->show();
    }
  }
  // An error is announced at once, a warning when the reader is free.
  a11y::setRole(*this, err ? ATK_ROLE_ALERT : ATK_ROLE_STATUSBAR);
  a11y::setAttribute(*this, a11y::LIVE, err ? a11y::ASSERTIVE : a11y::POLITE);
  // The accessible name is the message itself, so the announcement reads the words.
  a11y::setName(*this, notice.message);
}

void NoticeBox::setCompact(bool compact) {
  toggleClass(*this, css::NOTICE_COMPACT, compact);
  // Compact mode tightens the spacing and shrinks the icon together.
  set_spacing(compact ? space::S_1 : space::S_2);
  icon_.setSize(compact ? NOTICE_ICON_COMPACT : NOTICE_ICON);
}

// ------------------------------------------------------------ status bar ---

StatusBar::StatusBar(platform::Executor& clock)
    : Glib::ObjectBase("VeltoStatusBar"),
      brand_(brand::MARK_BAR.side, brand::MARK_BAR.radius, BRAND_RING),
      whoPlain_(Gtk::ORIENTATION_HORIZONTAL, 0),
      whoContent_(Gtk::ORIENTATION_HORIZONTAL, space::S_2),
      whoBug_(Glyph::Bug),
      whoIcon_(Glyph::TabletSmartphone, WHO_GLYPH),
      whoChevron_(Glyph::ChevronDown, CHEVRON) {
  // With no window of its own, the bar's allocation is relative to its parent's window, which
  // `place` accounts for.
  set_has_window(false);
  set_redraw_on_allocate(true);
  get_style_context()->add_class(css::SBAR);
  set_size_request(-1, size::SBAR_H);

  // The `who` button keeps no button styling, so it looks the same as the plain box until it is
  // focused or pressed.
  whoButton_.get_style_context()->remove_class(css::BUTTON);
  for (Gtk::Widget* w :
       {static_cast<Gtk::Widget*>(&whoButton_), static_cast<Gtk::Widget*>(&whoPlain_)}) {
    w->get_style_context()->add_class(css::SBAR_WHO);
  }
  whoButton_.signal_clicked().connect([this] {
    if (onWho_) onWho_();
  });
  a11y::setAttribute(whoButton_, "haspopup", "dialog");
  whoBug_.get_style_context()->add_class(css::SBAR_WARN);
  whoIcon_.get_style_context()->add_class(css::SBAR_DIM);
  whoChevron_.get_style_context()->add_class(css::SBAR_DIM);
  whoLabel_.set_xalign(0);
  whoLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
  whoContent_.pack_start(whoBug_, Gtk::PACK_SHRINK);
  whoContent_.pack_start(whoIcon_, Gtk::PACK_SHRINK);
  whoContent_.pack_start(whoLabel_, Gtk::PACK_EXPAND_WIDGET);
  whoContent_.pack_start(whoChevron_, Gtk::PACK_SHRINK);
  for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&whoBug_), static_cast<Gtk::Widget*>(&whoIcon_),
                         static_cast<Gtk::Widget*>(&whoChevron_)}) {
    w->set_valign(Gtk::ALIGN_CENTER);
  }
  // Everything is shown first; the no-show-all flags set next then keep a later `show_all` from
  // overriding `refreshWho`.
  whoContent_.show_all();
  // Their visibility is the bar's to decide, whatever shows the page.
  for (Gtk::Widget* w :
       {static_cast<Gtk::Widget*>(&whoBug_), static_cast<Gtk::Widget*>(&whoIcon_),
        static_cast<Gtk::Widget*>(&whoChevron_), static_cast<Gtk::Widget*>(&whoLabel_),
        static_cast<Gtk::Widget*>(&context_), static_cast<Gtk::Widget*>(&noticeBox_)}) {
    w->set_no_show_all(true);
  }
  // The content starts in the plain box, matching `parts()` while there is no handler and debug is
  // off.
  whoPlain_.pack_start(whoContent_);

  separator_.get_style_context()->add_class(css::SBAR_SEPARATOR);
  // The separator is a solid fill in the second rail colour; its 1 px width and height come from
  // `on_size_allocate`.
  separator_.signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
    setSource(cr, color::RAIL_2);
    cr->paint();
    return true;
  });
  a11y::setRole(separator_, ATK_ROLE_REDUNDANT_OBJECT);

  context_.get_style_context()->add_class(css::SBAR_CONTEXT);
  context_.set_xalign(0);
  context_.set_ellipsize(Pango::ELLIPSIZE_END);
  context_.set_single_line_mode(true);

  send_.get_style_context();
  light_.setOnBar(true);

  // Parts are parented directly, not through `add`, which this container ignores.
  for (Gtk::Widget* w : parts()) {
    w->set_parent(*this);
    w->show();
  }
  // The glow is created only once `noticeBox_` is built. Its first trigger is the empty key, which
  // stands for no notice.
  glow_ = std::make_unique<Attention>(noticeBox_, AttentionKind::Warn, AttentionShape::Glow, clock);
  glow_->setTrigger(noticeKey_);
  noticeBox_.hide();
  // This applies the initial `who` state: plain, not debug, not folded.
  refreshWho();
}

StatusBar::~StatusBar() {
  // The glow is destroyed first, while the notice box it was built on is still in place.
  glow_.reset();
  for (Gtk::Widget* w : parts()) w->unparent();
}

// Only the `who` widget currently chosen is listed, so `forall`, the destructor and layout each
// reach exactly the one that is parented.
std::vector<Gtk::Widget*> StatusBar::parts() {
  Gtk::Widget& who = onWho_ || debug_ ? static_cast<Gtk::Widget&>(whoButton_)
                                      : static_cast<Gtk::Widget&>(whoPlain_);
  return {&brand_, &who, &separator_, &context_, &noticeBox_, &send_, &light_};
}

Gtk::Widget& StatusBar::whoWidget() {
  return onWho_ || debug_ ? static_cast<Gtk::Widget&>(whoButton_)
                          : static_cast<Gtk::Widget&>(whoPlain_);
}

void StatusBar::setWho(const Glib::ustring& who) {
  who_ = who;
  refreshWho();
}

void StatusBar::setOnWho(std::function<void()> onWho) {
  // `before` must be read before the handler changes, because `whoWidget` picks its result from
  // `onWho_` and `debug_`.
  Gtk::Widget& before = whoWidget();
  onWho_ = std::move(onWho);
  moveWho(before);
}

void StatusBar::setDebug(bool debug) {
  // Nothing happens when debug is unchanged, which avoids a needless reparent and redraw.
  if (debug == debug_) return;
  Gtk::Widget& before = whoWidget();
  debug_ = debug;
  moveWho(before);
  queue_draw();
}

void StatusBar::moveWho(Gtk::Widget& before) {
  Gtk::Widget& after = whoWidget();
  if (&before != &after) {
    // The same content moves between a plain box and a button.
    before.unparent();
    // Order matters: the content must leave the old holder before the new one can take it, and the
    // new holder is parented only after it has the content.
    static_cast<Gtk::Container&>(before).remove(whoContent_);
    static_cast<Gtk::Container&>(after).add(whoContent_);
    after.set_parent(*this);
    after.show();
  }
  refreshWho();
  // The two holders can measure differently, so the layout is redone.
  queue_resize();
}

void StatusBar::setContext(const Glib::ustring& markup) {
  // Emphasised words stand out in the rail's own ink.
  Glib::ustring out = markup;
  // The tag uses the rail's ink colour in CSS form at weight 600.
  const Glib::ustring open = "<span foreground=\"" + color::RAIL_INK.css() + "\" weight=\"600\">";
  // Each search resumes where the replacement began. The new text holds no "<b>", so it is not
  // found again; "a <b>x</b>" becomes "a <span …>x</span>". Only the exact lowercase tags are
  // matched.
  for (auto at = out.find("<b>"); at != Glib::ustring::npos; at = out.find("<b>", at)) {
    out.replace(at, 3, open);
  }
  for (auto at = out.find("</b>"); at != Glib::ustring::npos; at = out.find("</b>", at)) {
    out.replace(at, 4, "</span>");
  }
  context_.set_markup(out);
}

void StatusBar::setNotice(std::optional<StatusNotice> notice) {
  notice_ = std::move(notice);
  if (notice_) {
    noticeBox_.set(*notice_);
    // The "id:" prefix keeps an id from matching a tone name. For example, id "x" gives "id:x",
    // while no id gives the tone's name, so a new notice of the same tone without an id does not
    // glow again.
    noticeKey_ = notice_->id.empty() ? std::string(toneName(notice_->tone)) : "id:" + notice_->id;
    // The glow's kind is set before the trigger below, so the glow uses the new tone.
    glow_->setKind(notice_->tone == Tone::Err ? AttentionKind::Err : AttentionKind::Warn);
  } else {
    noticeKey_.clear();
  }
  // A notice and the context never show at once.
  noticeBox_.set_visible(notice_.has_value());
  context_.set_visible(!notice_.has_value());
  queue_resize();
  // A notice that came up after the bar was first drawn glows once.
  glow_->setTrigger(noticeKey_);
}

void StatusBar::setSend(int sending, int saved) {
  send_.setCounts(sending, saved);
  // The counts change the send state's width, and so the whole layout.
  queue_resize();
}

void StatusBar::setLight(LightState state) {
  // The light keeps the width it measures in `on_size_allocate`, so no resize is queued here.
  light_.setState(state);
}

void StatusBar::refreshWho() {
  // This reads the folding from the last layout, so it is correct only after `on_size_allocate`
  // has run at least once.
  const bool folded = folding_.whoFolded;
  toggleClass(whoButton_, css::SBAR_DEBUG_WHO, debug_);
  toggleClass(whoButton_, css::SBAR_WHO_FILL, folding_.whoFills && !debug_);
  toggleClass(whoPlain_, css::SBAR_WHO_FILL, folding_.whoFills);
  toggleClass(whoButton_, css::SBAR_WHO_FOLDED, folded);
  toggleClass(whoPlain_, css::SBAR_WHO_FOLDED, folded);
  // Debug shows the bug and chevron. A folded `who` outside debug shows only the device icon, and
  // folding hides the words.
  whoBug_.set_visible(debug_);
  whoChevron_.set_visible(debug_);
  whoIcon_.set_visible(folded && !debug_);
  ui::setText(whoLabel_, who_);
  whoLabel_.set_visible(!folded);
  // The debug device's words may take two lines.
  whoLabel_.set_lines(debug_ ? 2 : 1);
  whoLabel_.set_line_wrap(debug_);
  whoLabel_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  Pango::AttrList attrs = roleAttributes(debug_ ? FontRole::Text : FontRole::Name, true);
  if (debug_) pango_attr_list_insert(attrs.gobj(), pango_attr_line_height_new(DEBUG_LEADING));
  // A name broken across lines keeps its letters: no hyphen is added.
  pango_attr_list_insert(attrs.gobj(), pango_attr_insert_hyphens_new(FALSE));
  whoLabel_.set_attributes(attrs);
  // The tooltip carries the full words only in debug, where two lines may still cut them.
  whoButton_.set_tooltip_text(debug_ ? who_ : Glib::ustring());
  // Folded to its icon, it is still read by its words.
  a11y::setName(whoWidget(), who_);
  // Focus is offered only when the button can act, that is, with a handler or in debug.
  whoButton_.set_can_focus(onWho_ || debug_);
}

void StatusBar::applyFolding(const BarFolding& f) {
  // This is computed before `folding_` is overwritten, so `refreshWho` runs only when the `who`
  // state really changed.
  const bool whoChanged = f.whoFolded != folding_.whoFolded || f.whoFills != folding_.whoFills;
  folding_ = f;
  // `set_child_visible` hides a part from drawing without touching its own visible flag, which
  // other code sets.
  brand_.set_child_visible(f.brand);
  separator_.set_child_visible(f.separator);
  // Even when the folding allows context, an active notice keeps it hidden.
  context_.set_child_visible(f.context && !notice_);
  send_.set_child_visible(f.send);
  send_.setNarrow(f.sendNarrow);
  light_.setFolded(f.lightFolded);
  noticeBox_.setCompact(f.noticeCompact);
  if (whoChanged) refreshWho();
  // The narrow-window style for the debug `who` applies at a window width of 900 px or less.
  const bool narrowWindow = windowWidth(get_allocated_width()) <= 900;
  toggleClass(whoButton_, css::SBAR_DEBUG_NARROW, debug_ && narrowWindow);
}

int StatusBar::windowWidth(int fallback) const {
  // The toplevel's own allocation: it is current while its children are laid
  // out, where the window's media facts land only later from the main loop.
  const Gtk::Widget* top = get_toplevel();
  // The bar's own width is the fallback when there is no toplevel, when the bar is the top itself,
  // or when the top is not yet allocated (width 1 or less).
  if (top && top != this && top->get_is_toplevel() && top->get_allocated_width() > 1) {
    return top->get_allocated_width();
  }
  return fallback;
}

GType StatusBar::child_type_vfunc() const {
  // No child type is offered, so the bar accepts no children through `add`.
  return G_TYPE_NONE;
}

void StatusBar::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // Internal and ordinary children are treated alike: every part is visited.
  for (Gtk::Widget* w : parts()) callback(w->gobj(), data);
}

// Adding and removing are ignored; the parts are fixed and parented in the constructor.
void StatusBar::on_add(Gtk::Widget*) {}
void StatusBar::on_remove(Gtk::Widget*) {}

Gtk::SizeRequestMode StatusBar::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_CONSTANT_SIZE;
}

void StatusBar::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // Every part folds; the bar fits any phone.
  minimum = 2 * space::S_2 + size::TOUCH_MIN * 2;
  natural = std::max(minimum, 1280);
}

void StatusBar::get_preferred_height_vfunc(int& minimum, int& natural) const {
  // The height is fixed whatever the width.
  minimum = natural = size::SBAR_H;
}

void StatusBar::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = size::SBAR_H;
}

void StatusBar::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void StatusBar::place(Gtk::Widget& child, int x, int width, int height, int dy) {
  Gtk::Allocation a;
  // The bar's own origin is added, since there is no window. The child is centred vertically in
  // the bar, then moved down by `dy`; for example, a child 40 px high in a 64 px bar sits 12 px
  // from its top.
  a.set_x(get_allocation().get_x() + x);
  a.set_y(get_allocation().get_y() + (size::SBAR_H - height) / 2 + dy);
  // Widths can come out negative when space runs out, so they are floored at 0.
  a.set_width(std::max(width, 0));
  a.set_height(height);
  child.size_allocate(a);
}

void StatusBar::on_size_allocate(Gtk::Allocation& allocation) {
  // The allocation is stored first, because `place` and `windowWidth` read it.
  set_allocation(allocation);
  const int width = allocation.get_width();
  const BarFolding f = barFolding(width, windowWidth(width), notice_.has_value(), debug_,
                                  send_.kind() == SendKind::Idle);
  applyFolding(f);

  int min = 0;
  int nat = 0;
  int x = f.padLeft;
  const int right = width - f.padRight;
  // The brand is placed square, using its natural width for both sides.
  if (f.brand) {
    brand_.get_preferred_width(min, nat);
    place(brand_, x, nat, nat);
    x += nat + f.gap;
  }

  // The end group is pinned to the right end.
  int lightW = 0;
  light_.get_preferred_width(min, lightW);
  int lightH = 0;
  // The light's height is measured for its own width and is never below 40 px.
  light_.get_preferred_height_for_width(lightW, min, lightH);
  int end = right - lightW;
  place(light_, end, lightW, std::max(lightH, 40));
  if (f.send) {
    int sendW = 0;
    send_.get_preferred_width(min, sendW);
    int sendH = 0;
    send_.get_preferred_height_for_width(sendW, min, sendH);
    // The send state goes left of the light, separated by `endGap`, and `end` moves to its left
    // edge.
    end -= f.endGap + sendW;
    place(send_, end, sendW, sendH);
  }
  // `free` is what lies between the left cursor and the end group, less one gap.
  const int free = std::max(0, end - f.gap - x);

  // `who` keeps its place at the left, so the finger's target never moves.
  Gtk::Widget& who = whoWidget();
  int whoMin = 0;
  int whoNat = 0;
  who.get_preferred_width(whoMin, whoNat);
  int whoW = 0;
  const double em = emPx(whoLabel_);
  // The width is chosen in three cases. A filling `who` takes all free space, a folded one takes
  // one touch target, and otherwise the natural width is clamped. For example, width 1000 at share
  // 0.3 gives a cap of 300; with a max of 10 em at a 16 px em, the cap drops to 160. The floor is
  // max(whoMin, 64), so a natural width of 200 becomes 160.
  if (f.whoFills) {
    whoW = free;
  } else if (f.whoFolded && !debug_) {
    whoW = std::max(size::TOUCH_MIN, whoNat);
  } else {
    double cap = width * f.whoMaxShare;
    if (f.whoMaxEm > 0) cap = std::min(cap, f.whoMaxEm * em);
    const int floor = debug_ ? whoMin : std::max(whoMin, static_cast<int>(WHO_MIN_EM * em));
    // Taking the smaller of floor and cap keeps the low bound at or below the high one, which
    // `std::clamp` requires.
    whoW = std::clamp(whoNat, std::min(floor, static_cast<int>(cap)), static_cast<int>(cap));
  }
  // Whatever the case, `who` never takes more than the free space.
  whoW = std::min(whoW, free);
  int whoH = 0;
  who.get_preferred_height_for_width(whoW, min, whoH);
  // The height is at least one touch target but no more than the bar; in debug the part sits
  // `DEBUG_DROP` px lower.
  whoH = std::max(whoH, size::TOUCH_MIN);
  place(who, x, whoW, std::min(whoH, size::SBAR_H), debug_ ? DEBUG_DROP : 0);
  x += whoW + f.gap;

  if (f.separator) {
    // The separator is 1 px wide and inset by `SEPARATOR_INSET` at top and bottom.
    place(separator_, x, 1, size::SBAR_H - 2 * SEPARATOR_INSET);
    x += 1 + f.gap;
  }
  // The middle gets what remains between the cursor and the end group, less one gap.
  const int middle = std::max(0, end - f.gap - x);
  if (notice_) {
    int noticeH = 0;
    noticeBox_.get_preferred_height_for_width(middle, min, noticeH);
    // The notice's height is kept between 50 px and the bar's height, whatever its text measures.
    place(noticeBox_, x, middle, std::clamp(noticeH, 50, size::SBAR_H));
  } else if (f.context) {
    int ctxH = 0;
    context_.get_preferred_height_for_width(middle, min, ctxH);
    place(context_, x, middle, ctxH);
  }
}

bool StatusBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int w = get_allocated_width();
  const int h = get_allocated_height();
  // The rail is filled before the children draw, so they appear over it.
  setSource(cr, color::RAIL);
  cr->rectangle(0, 0, w, h);
  cr->fill();
  Gtk::Container::on_draw(cr);
  // The stripe is drawn after the children, so it lies over anything that reaches the top rows.
  if (debug_) {
    // The hazard stripe: never to be taken for a real device.
    cr->save();
    cr->rectangle(0, 0, w, STRIPE_HEIGHT);
    cr->clip();
    setSource(cr, color::RAIL);
    cr->paint();
    setSource(cr, color::RAIL_WARN);
    const int period = 2 * STRIPE_BAND;
    // Bands at −45°: each one's horizontal run across the stripe is a band wide.
    const double band = STRIPE_BAND * std::sqrt(2.0);
    // With a 10 px band, `band` is about 14.14 px and the step is about 28.28 px. Starting one
    // band plus the stripe height left of 0 makes the first slanted band already cover the left
    // edge. Each shape's top edge is shifted right by the stripe height, which gives the 45°
    // slant.
    for (double x0 = -STRIPE_HEIGHT - band; x0 < w + band; x0 += period * std::sqrt(2.0)) {
      cr->move_to(x0, STRIPE_HEIGHT);
      cr->line_to(x0 + band, STRIPE_HEIGHT);
      cr->line_to(x0 + band + STRIPE_HEIGHT, 0);
      cr->line_to(x0 + STRIPE_HEIGHT, 0);
      cr->close_path();
    }
    cr->fill();
    cr->restore();
  }
  return true;
}

}  // namespace velto::ui
