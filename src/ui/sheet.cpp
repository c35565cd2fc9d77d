/*
 * Builds a modal panel from a header row (title, caller actions, close button) above a vertically
 * scrolling body, and hosts it in a ModalLayer. setOpen(true) first picks the side from the
 * toplevel's size with place(), then shows the layer. For an Auto sheet it also follows the
 * window's media signal, so a turned window moves the sheet to the other side. On its first
 * showing the sheet slides in: a tick callback fades the opacity, and the two draw handlers shift
 * the card by the eased offset. stopSliding ends the slide from the timer, on close, or in the
 * destructor.
 */
#include "ui/sheet.hpp"

#include <algorithm>

#include "ui/a11y.hpp"
#include "ui/focus.hpp"
#include "ui/fonts.hpp"
#include "ui/layout.hpp"
#include "ui/state_style.hpp"
#include "ui/strings.hpp"

namespace velto::ui {

namespace {
// Width asked for by a right-hand card; place() caps it at the window width.
constexpr int RIGHT_WIDTH = 480;
}

SheetSide resolveSheetSide(SheetSide side, int windowWidth, int windowHeight) {
  if (side != SheetSide::Auto) return side;
  // The test is strict, so a square window gives Right: 800×1280 is Bottom, 1280×800 and 900×900
  // are Right.
  return windowHeight > windowWidth ? SheetSide::Bottom : SheetSide::Right;
}

Sheet::Sheet(std::function<void()> onClose, SheetSide side)
    : Sheet(nullptr, std::move(onClose), side) {}

Sheet::Sheet(platform::Executor& clock, std::function<void()> onClose, SheetSide side)
    : Sheet(&clock, std::move(onClose), side) {}

// Both public constructors end here; a null clock makes slideIn leave the card standing at once.
// The members are built in declaration order, and card_ and onClose_ come before layer_, so both
// exist when the layer takes them.
Sheet::Sheet(platform::Executor* clock, std::function<void()> onClose, SheetSide side)
    : clock_(clock),
      card_(Gtk::ORIENTATION_VERTICAL, 0),
      head_(Gtk::ORIENTATION_HORIZONTAL, space::S_2),
      actions_(Gtk::ORIENTATION_HORIZONTAL, space::S_2),
      close_({}, ButtonVariant::Quiet),
      body_(Gtk::ORIENTATION_VERTICAL, space::S_4),
      onClose_(std::move(onClose)),
      side_(side),
      layer_(card_, [this] {
        // The scrim's close goes through the same optional callback as the close button.
        if (onClose_) onClose_();
      }) {
  card_.get_style_context()->add_class(css::SHEET);
  a11y::setRole(card_, ATK_ROLE_DIALOG);
  head_.get_style_context()->add_class(css::SHEET_HEAD);
  title_.get_style_context()->add_class(css::SHEET_TITLE);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  {
    Pango::AttrList attrs = roleAttributes(FontRole::Name, true);
    title_.set_attributes(attrs);
  }
  close_.setIcon(Glyph::X);
  close_.setAccessibleLabel(S.close);
  close_.signalPress().connect([this] {
    if (onClose_) onClose_();
  });
  close_.set_valign(Gtk::ALIGN_CENTER);
  head_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  head_.pack_start(actions_, Gtk::PACK_SHRINK);
  head_.pack_start(close_, Gtk::PACK_SHRINK);
  body_.set_border_width(space::S_6);
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.add(body_);
  card_.pack_start(head_, Gtk::PACK_SHRINK);
  card_.pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
  card_.show_all();
  layer_.setScrimCloses(true);
  // The draw handler with after=false runs before the box draws its children, and the one with
  // after=true runs after them, so the slide's translate brackets all of the card's drawing.
  card_.signal_draw().connect(sigc::mem_fun(*this, &Sheet::beforeDraw), false);
  card_.signal_draw().connect(sigc::mem_fun(*this, &Sheet::afterDraw), true);
}

// The media lambda, the tick callback and the timer all hold this, so each is removed before the
// members go away.
Sheet::~Sheet() {
  turned_.disconnect();
  stopSliding();
}

void Sheet::setOpen(bool open, Gtk::Widget& anchor) {
  if (!open) {
    turned_.disconnect();
    stopSliding();
    layer_.hide();
    return;
  }
  // Read before show, so re-opening a sheet that is already shown, for example at a new anchor,
  // does not restart the slide.
  const bool wasShown = layer_.shown();
  Gtk::Widget* top = anchor.get_toplevel();
  // The side, classes and size request are set before the layer shows, so the first layout already
  // uses them.
  place(top->get_allocated_width(), top->get_allocated_height());
  layer_.show(anchor);
  // An "auto" sheet moves to the other side when the window turns under it.
  turned_.disconnect();
  if (auto* window = dynamic_cast<Gtk::Window*>(top); window && side_ == SheetSide::Auto) {
    if (WindowMedia* media = WindowMedia::of(*window)) {
      // Dropping the old connection first means repeated opens keep a single handler.
      turned_ = media->signalChanged().connect([this, window] {
        if (!layer_.shown()) return;
        const SheetSide before = placed_;
        place(window->get_allocated_width(), window->get_allocated_height());
        // place() always resets the classes and sizes, but a relayout is queued only when the side
        // really flipped.
        if (placed_ != before) card_.queue_resize();
      });
    }
  }
  // Slides only on a hidden-to-shown change, and only if the layer really showed.
  if (!wasShown && layer_.shown()) slideIn();
}

void Sheet::place(int w, int h) {
  placed_ = resolveSheetSide(side_, w, h);
  auto style = card_.get_style_context();
  // Both side classes are removed first, so exactly one of them remains.
  style->remove_class(css::SHEET_RIGHT);
  style->remove_class(css::SHEET_BOTTOM);
  if (placed_ == SheetSide::Bottom) {
    style->add_class(css::SHEET_BOTTOM);
    layer_.setPlacement(LayerPlacement::Bottom);
    card_.set_size_request(-1, -1);
    scroll_.set_propagate_natural_height(true);
    // The scroll area's height is capped from the window height: h=800 gives 680−73=607; h=80
    // gives 68−73, which is clamped to 0.
    scroll_.set_max_content_height(std::max(0, static_cast<int>(h * 0.85) - 73));
  } else {
    style->add_class(css::SHEET_RIGHT);
    layer_.setPlacement(LayerPlacement::Right);
    scroll_.set_propagate_natural_height(false);
    // A right-hand card is at most 480 wide: a 400-wide window gives 400, a 1280-wide one gives
    // 480.
    card_.set_size_request(std::min(RIGHT_WIDTH, w), -1);
  }
}

void Sheet::slideIn() {
  stopSliding();
  const WindowMedia* media = WindowMedia::of(card_);
  // Under reduced motion, and with no clock to time it, it stands at once.
  if (!clock_ || (media && media->matches(REDUCED_MOTION_QUERY))) return;
  slideStartMs_ = clock_->monotonicMs();
  // slideEnd_ is cleared before stopSliding runs, so it does not cancel the timer that is firing
  // now.
  slideEnd_ = clock_->startTimer(SHEET_SLIDE.ms, [this] {
    slideEnd_ = 0;
    stopSliding();
  });
  // Starts at zero opacity so the card does not flash fully opaque before the first tick.
  card_.set_opacity(0);
  tick_ = gtk_widget_add_tick_callback(GTK_WIDGET(card_.gobj()), &Sheet::onTick, this, nullptr);
}

void Sheet::stopSliding() {
  if (slideEnd_ && clock_) clock_->cancelTimer(slideEnd_);
  slideEnd_ = 0;
  if (tick_) gtk_widget_remove_tick_callback(GTK_WIDGET(card_.gobj()), tick_);
  tick_ = 0;
  // Each handle is zeroed, so the call can repeat. Opacity is reset and a redraw queued only if a
  // slide was running.
  if (!slideStartMs_) return;
  slideStartMs_.reset();
  card_.set_opacity(1);
  card_.queue_draw();
}

std::optional<SheetSlide> Sheet::sliding() const {
  if (!slideStartMs_) return std::nullopt;
  // Elapsed time as a share of the duration: 210 ms of 420 gives t=0.5. The offset is then
  // 32·(1−ease(0.5)), and the opacity is the eased value itself. Any t≥1 gives offset 0 and
  // opacity 1, and a negative t counts as 0. A start time exists only when clock_ is set.
  const double t = static_cast<double>(clock_->monotonicMs() - *slideStartMs_) / SHEET_SLIDE.ms;
  const double p = t >= 1 ? 1 : easeAt(*SHEET_SLIDE.easing, std::max(0.0, t));
  return SheetSlide{SHEET_SLIDE_PX * (1 - p), p};
}

gboolean Sheet::onTick(GtkWidget*, GdkFrameClock*, gpointer self) {
  auto* sheet = static_cast<Sheet*>(self);
  if (std::optional<SheetSlide> now = sheet->sliding()) {
    sheet->card_.set_opacity(now->opacity);
    sheet->card_.queue_draw();
  }
  // The callback never removes itself; only stopSliding removes it.
  return G_SOURCE_CONTINUE;
}

bool Sheet::beforeDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const std::optional<SheetSlide> now = sliding();
  if (!now) return false;
  // Beyond the window's edge the card is simply cut off.
  cr->save();
  if (placed_ == SheetSide::Bottom) {
    // A positive offset puts the card past its place, toward the edge it enters from: down for
    // Bottom, right for Right.
    cr->translate(0, now->offset);
  } else {
    cr->translate(now->offset, 0);
  }
  // The flag, rather than another sliding() call, tells afterDraw to restore, so each save is
  // matched exactly once even if the slide ends between the two handlers.
  translated_ = true;
  return false;
}

bool Sheet::afterDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The box itself holds the keyboard focus when nothing inside can.
  if (card_.has_visible_focus()) drawFocusRing(card_, cr);
  if (translated_) {
    cr->restore();
    translated_ = false;
  }
  return false;
}

void Sheet::setTitle(const Glib::ustring& title) {
  title_.set_text(title);
  // The title is also the accessible name of the dialog-role box.
  a11y::setName(card_, title);
}

void Sheet::addAction(Gtk::Widget& action) {
  action.set_valign(Gtk::ALIGN_CENTER);
  // Actions are packed left to right in call order, between the title and the close button.
  actions_.pack_start(action, Gtk::PACK_SHRINK);
  action.show();
}

void Sheet::setContent(Gtk::Widget& content) {
  // Each call adds another child below the earlier ones.
  body_.pack_start(content, Gtk::PACK_SHRINK);
  content.show();
}

}  // namespace velto::ui
