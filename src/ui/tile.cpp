/*
 * A titled card widget with a head row (icon, title, optional aside widget, chevron) above a body
 * box. When an open callback is set, refresh() moves the icon and title into a flat button, shows
 * the chevron, and lets a released tap anywhere on the tile call the callback. Without a callback,
 * the icon and title sit in a plain box. setScroll() moves the body into a scrolled window with an
 * overflow watch and an end fade. Only while that body overflows does it become a focusable, named
 * region that answers arrow, page, Home and End keys. Every setter stores its value and calls
 * refresh(), which rebuilds placement, visibility, accessible names and tone classes.
 */
#include "ui/tile.hpp"
#include "ui/draw.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/adjustment.h>

#include <algorithm>

#include "ui/a11y.hpp"
#include "ui/focus.hpp"
#include "ui/fonts.hpp"
#include "ui/layout.hpp"

namespace velto::ui {

namespace {

constexpr const char* REGION_NAME = "Obsah: ";

}  // namespace

Tile::Tile(const Glib::ustring& title, std::optional<Glyph> icon)
    : frame_(Gtk::ORIENTATION_VERTICAL),
      head_(Gtk::ORIENTATION_HORIZONTAL, kit::tile::GAP),
      openContent_(Gtk::ORIENTATION_HORIZONTAL, kit::tile::GAP),
      plain_(Gtk::ORIENTATION_HORIZONTAL, kit::tile::GAP),
      icon_(icon.value_or(Glyph::Info), kit::tile::ICON),
      chevron_(Glyph::ChevronRight, kit::tile::CHEVRON),
      body_(Gtk::ORIENTATION_VERTICAL, kit::tile::GAP),
      titleText_(title),
      glyph_(icon) {
  // The tile draws on its parent's window, but add_events still lets it receive presses and
  // pointer crossings.
  set_visible_window(false);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
             Gdk::LEAVE_NOTIFY_MASK);
  frame_.get_style_context()->add_class(css::TILE);
  head_.get_style_context()->add_class(css::TILE_HEAD);
  body_.get_style_context()->add_class(css::TILE_BODY);
  open_.get_style_context()->add_class(css::TILE_OPEN);
  icon_.get_style_context()->add_class(css::TILE_ICON);
  chevron_.get_style_context()->add_class(css::INK_3);

  title_.get_style_context()->add_class(css::TILE_TITLE);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  // The title is drawn with the name role's font attributes.
  Pango::AttrList nameRole = roleAttributes(FontRole::Name);
  title_.set_attributes(nameRole);
  icon_.set_valign(Gtk::ALIGN_CENTER);
  chevron_.set_valign(Gtk::ALIGN_CENTER);
  asideSlot_.set_valign(Gtk::ALIGN_CENTER);

  open_.add(openContent_);
  open_.set_hexpand(true);
  open_.set_relief(Gtk::RELIEF_NONE);
  open_.signal_clicked().connect([this] {
    if (onOpen_) onOpen_();
  });
  open_.signal_focus_in_event().connect([this](GdkEventFocus*) {
    queue_draw();
    return false;
  });
  open_.signal_focus_out_event().connect([this](GdkEventFocus*) {
    queue_draw();
    return false;
  });

  plain_.set_hexpand(true);
  head_.pack_start(open_, Gtk::PACK_EXPAND_WIDGET);
  head_.pack_start(plain_, Gtk::PACK_EXPAND_WIDGET);
  head_.pack_start(asideSlot_, Gtk::PACK_SHRINK);
  head_.pack_start(chevron_, Gtk::PACK_SHRINK);
  frame_.pack_start(head_, Gtk::PACK_SHRINK);
  frame_.pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  add(frame_);
  frame_.show();
  head_.show();
  body_.show();
  asideSlot_.show();
  title_.show();
  openContent_.show();
  // Shown or not by refresh(), whoever calls show_all().
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&open_, &plain_, &chevron_, &icon_}) {
    // With no_show_all set, a caller's show_all() cannot override the visibility that refresh()
    // chose.
    w->set_no_show_all(true);
  }

  // A tap anywhere no control of the tile's own took.
  tap_ = Gtk::GestureMultiPress::create(*this);
  // The tap is handled in the bubble phase, after the tile's children have seen the press.
  tap_->set_propagation_phase(Gtk::PHASE_BUBBLE);
  tap_->signal_released().connect([this](int, double, double) {
    if (onOpen_) onOpen_();
  });
  signal_enter_notify_event().connect([this](GdkEventCrossing*) {
    setHover(true);
    return false;
  });
  signal_leave_notify_event().connect([this](GdkEventCrossing* event) {
    // Moving onto a child widget is reported as an inferior leave. Ignoring it keeps the hover
    // from dropping when the pointer crosses onto the open button.
    if (event->detail != GDK_NOTIFY_INFERIOR) setHover(false);
    return false;
  });
  // Connected to run after the default handler, so the focus ring is drawn on top of the children.
  signal_draw().connect(sigc::mem_fun(*this, &Tile::afterDraw), true);

  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // Connected before the default handler, so these keys scroll here first.
  scroller_.signal_key_press_event().connect(sigc::mem_fun(*this, &Tile::onScrollerKey), false);
  // A scroll inside never goes on to the page behind.
  scroller_.signal_scroll_event().connect([](GdkEventScroll*) { return true; }, true);
  scroller_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) {
        if (scroller_.has_visible_focus()) drawFocusRing(scroller_, cr);
        return false;
      },
      true);
  scroller_.get_style_context()->add_class(css::TAB_PANEL);
  refresh();
}

void Tile::setTitle(const Glib::ustring& title) {
  titleText_ = title;
  refresh();
}

void Tile::setIcon(std::optional<Glyph> icon) {
  glyph_ = icon;
  refresh();
}

void Tile::setOpenHint(const Glib::ustring& hint) {
  openHint_ = hint;
  refresh();
}

void Tile::setTone(TileTone tone) {
  tone_ = tone;
  refresh();
}

void Tile::setAside(Gtk::Widget* aside) {
  // Any previous aside is removed first, so the slot holds at most the one given.
  for (Gtk::Widget* child : asideSlot_.get_children()) asideSlot_.remove(*child);
  if (aside) {
    asideSlot_.pack_start(*aside, Gtk::PACK_SHRINK);
    aside->show();
  }
}

void Tile::setOnOpen(std::function<void()> onOpen) {
  onOpen_ = std::move(onOpen);
  refresh();
}

void Tile::setScroll(bool scroll) {
  if (scroll == scroll_) return;
  scroll_ = scroll;
  // The fade and the connection are dropped before the watch they were built from.
  fade_.reset();
  overflowChanged_.disconnect();
  watch_.reset();
  if (scroll_) {
    // The body moves between the frame and the scrolled window, keeping the PACK_EXPAND_WIDGET
    // slot below the head.
    frame_.remove(body_);
    scroller_.add(body_);
    frame_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    scroller_.show();
    watch_ = std::make_unique<OverflowWatch>(scroller_);
    fade_ = std::make_unique<EndFade>(scroller_, *watch_, color::SHEET);
    overflowChanged_ = watch_->signalChanged().connect([this] { onOverflowChanged(); });
  } else {
    scroller_.remove();
    frame_.remove(scroller_);
    frame_.pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  }
  // With scrolling off, watch_ is null, so the scroller loses focus and its name here.
  onOverflowChanged();
}

void Tile::refresh() {
  const bool opens = static_cast<bool>(onOpen_);
  // The icon and title sit in the button when the tile opens, else in plain text.
  for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{&icon_, &title_}) {
    // A widget can be packed only once it has no parent, so each part is detached first. On the
    // first call the title has none.
    if (Gtk::Container* parent = part->get_parent()) parent->remove(*part);
    Gtk::Box& into = opens ? openContent_ : plain_;
    into.pack_start(*part, part == &title_ ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
  }
  open_.set_visible(opens);
  plain_.set_visible(!opens);
  chevron_.set_visible(opens);
  if (glyph_) icon_.setGlyph(*glyph_);
  icon_.set_visible(glyph_.has_value());
  ui::setText(title_, titleText_);

  a11y::setName(open_, titleText_);
  a11y::setDescription(open_, opens ? openHint_ : Glib::ustring());
  a11y::setRole(*this, ATK_ROLE_LANDMARK);
  a11y::setName(*this, titleText_);

  toggleClass(frame_, css::TILE_WARN, tone_ == TileTone::Warn);
  toggleClass(frame_, css::TILE_ERR, tone_ == TileTone::Err);
  // A tile that does not open never keeps the hover class.
  if (!opens) setHover(false);
  onOverflowChanged();
}

// Only while the body overflows is it a named region and a Tab stop.
void Tile::onOverflowChanged() {
  // No watch means scrolling is off, which counts as no overflow.
  const bool overflows = watch_ && watch_->overflows();
  scroller_.set_can_focus(overflows);
  a11y::setRole(scroller_, overflows ? ATK_ROLE_LANDMARK : ATK_ROLE_PANEL);
  // The region's name is a fixed prefix followed by the tile's title.
  a11y::setName(scroller_, overflows ? REGION_NAME + titleText_ : Glib::ustring());
}

void Tile::setHover(bool hover) {
  const bool sunk = hover && onOpen_;
  toggleClass(frame_, css::TILE_HOVER, sunk);
  // Only a pointer that can hover sinks the face (see the style sheet).
  const WindowMedia* media = WindowMedia::of(*this);
  // The fade follows the sunk colour only when the window's media matches the hover query.
  // Otherwise it stays on the sheet colour, even while the hover class is set.
  const bool shown = sunk && media && media->matches(HOVER_QUERY);
  if (fade_) fade_->setFace(shown ? color::SUNK : color::SHEET);
}

bool Tile::afterDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The open button's keyboard focus is drawn round the whole tile.
  if (open_.has_visible_focus()) {
    // Rendered with the frame's style context over the tile's full allocation, not just the
    // button's.
    gtk_render_focus(frame_.get_style_context()->gobj(), cr->cobj(), 0, 0, get_allocated_width(),
                     get_allocated_height());
  }
  return false;
}

bool Tile::onScrollerKey(GdkEventKey* event) {
  // Only when the scrolled window itself has focus; keys aimed at a child inside it pass on.
  if (!scroller_.is_focus()) return false;
  auto adjustment = scroller_.get_vadjustment();
  const double step = adjustment->get_step_increment();
  const double page = adjustment->get_page_increment();
  double to = adjustment->get_value();
  switch (event->keyval) {
    case GDK_KEY_Down:
      to += step;
      break;
    case GDK_KEY_Up:
      to -= step;
      break;
    case GDK_KEY_Page_Down:
      to += page;
      break;
    case GDK_KEY_Page_Up:
      to -= page;
      break;
    case GDK_KEY_Home:
      to = adjustment->get_lower();
      break;
    case GDK_KEY_End:
      // End aims at upper, and the clamp below pulls it back to the last full page. With lower 0,
      // upper 1000 and a page size of 300, End gives 700, and Up from 0 stays at 0.
      to = adjustment->get_upper();
      break;
    default:
      return false;
  }
  adjustment->set_value(std::clamp(to, adjustment->get_lower(),
                                   adjustment->get_upper() - adjustment->get_page_size()));
  // Returning true stops the key from reaching the scrolled window's own handler.
  return true;
}

}  // namespace velto::ui
