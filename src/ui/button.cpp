/*
 * Puts a styled GtkButton inside a column: the button holds a stack that switches between an idle
 * box (icon and label) and a working box (loader and working label), a status label is overlaid on
 * it, and a reason label can show beneath. Most setters return early when nothing changes and
 * otherwise call refresh(), which toggles style classes, chooses the stack child and sets the
 * accessible role, state and name. The cursor lives on the button's event window, so it follows
 * sensitivity and loading and is set again once that window is realized.
 */
#include "ui/button.hpp"

#include <gdkmm/cursor.h>
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include "ui/draw.hpp"
#include "ui/tokens.hpp"

namespace velto::ui {

namespace {

// Passed to ExtraClassInit so the inner button class gets a button accessible.
void controlClassInit(void* klass, void*) {
  a11y::install(klass, GTK_TYPE_BUTTON_ACCESSIBLE);
}

// Inverse and any value outside the switch map to the inverse class.
const char* variantClass(ButtonVariant variant) {
  switch (variant) {
    case ButtonVariant::Primary:
      return css::PRIMARY;
    case ButtonVariant::Secondary:
      return css::SECONDARY;
    case ButtonVariant::Quiet:
      return css::QUIET;
    case ButtonVariant::Danger:
      return css::DANGER;
    case ButtonVariant::Inverse:
      break;
  }
  return css::INVERSE;
}

// Hero and any value outside the switch map to the hero dimensions.
const kit::button::Size& sizeDims(ButtonSize size) {
  switch (size) {
    case ButtonSize::Sm:
      return kit::button::SM;
    case ButtonSize::Md:
      return kit::button::MD;
    case ButtonSize::Lg:
      return kit::button::LG;
    case ButtonSize::Hero:
      break;
  }
  return kit::button::HERO;
}

// Hero and any value outside the switch map to the hero class.
const char* sizeClass(ButtonSize size) {
  switch (size) {
    case ButtonSize::Sm:
      return css::SM;
    case ButtonSize::Md:
      return css::MD;
    case ButtonSize::Lg:
      return css::LG;
    case ButtonSize::Hero:
      break;
  }
  return css::HERO;
}

}  // namespace

ButtonControl::ButtonControl()
    : Glib::ObjectBase("VeltoButtonControl"), Glib::ExtraClassInit(&controlClassInit) {
  get_style_context()->add_class(css::BUTTON);
  // Nothing happens on a press but what the owner does with it.
  set_focus_on_click(true);
}

Button::Button(const Glib::ustring& label, ButtonVariant variant, ButtonSize size)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      icon_(Glyph::Check),
      label_(label),
      loader_(Glyph::LoaderCircle),
      workingLabel_(S.busy),
      status_({}, true),
      variant_(variant),
      size_(size) {
  get_style_context()->add_class(css::BUTTON_COLUMN);
  // One cell for both contents, measured together.
  cell_.set_homogeneous(true);
  // No transition, so turning to working swaps the contents in one frame, at the same width.
  cell_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  cell_.set_halign(Gtk::ALIGN_CENTER);
  keepClipAround(cell_);
  idle_.pack_start(icon_, Gtk::PACK_SHRINK);
  idle_.pack_start(label_, Gtk::PACK_SHRINK);
  working_.pack_start(loader_, Gtk::PACK_SHRINK);
  working_.pack_start(workingLabel_, Gtk::PACK_SHRINK);
  for (Gtk::Box* box : {&idle_, &working_}) box->set_halign(Gtk::ALIGN_CENTER);
  cell_.add(idle_, "idle");
  cell_.add(working_, "working");
  control_.add(cell_);
  // What shows inside is decided by refresh(), whoever calls show_all().
  for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{&icon_, &label_, &workingLabel_}) {
    part->set_no_show_all(true);
  }
  for (Gtk::Widget* part :
       std::initializer_list<Gtk::Widget*>{&cell_, &idle_, &working_, &loader_}) {
    // Shown once here; afterwards only the stack's visible child and refresh's per-part visibility
    // change.
    part->show();
  }

  reason_.get_style_context()->add_class(css::REASON);
  reason_.set_xalign(0);
  reason_.set_line_wrap(true);
  reason_.set_no_show_all(true);
  // Hidden until setReason gives it text, and a parent's show_all cannot reveal it empty.
  reason_.set_margin_top(kit::button::REASON_GAP);

  // The status line lies over the button, taking no room.
  frame_.add(control_);
  frame_.add_overlay(status_);
  // Pass-through lets presses on the status label reach the button beneath.
  frame_.set_overlay_pass_through(status_, true);
  // The line draws nothing, and lies in a window of its own from the frame's
  // corner: joined as GTK joins it, the frame's area reached the window's.
  frame_.signal_size_allocate().connect(
      [this](Gtk::Allocation& allocation) {
        GdkRectangle clip = *allocation.gobj();
        GdkRectangle controlClip;
        gtk_widget_get_clip(GTK_WIDGET(control_.gobj()), &controlClip);
        // The frame's clip becomes its own allocation joined with the button's clip.
        gdk_rectangle_union(&clip, &controlClip, &clip);
        gtk_widget_set_clip(GTK_WIDGET(frame_.gobj()), &clip);
      },
      true);
  pack_start(frame_, Gtk::PACK_SHRINK);
  pack_start(reason_, Gtk::PACK_SHRINK);
  frame_.show();
  control_.show();
  status_.show();

  control_.signal_clicked().connect(sigc::mem_fun(*this, &Button::onClicked));
  // The event window exists only after realize; before that updateCursor returns early.
  control_.signal_realize().connect(sigc::mem_fun(*this, &Button::updateCursor), true);
  refresh();
}

void Button::onClicked() {
  // Working: the press is taken and nothing happens.
  if (loading_) return;
  press_.emit();
}

void Button::setLabel(const Glib::ustring& label) {
  // Screens set their buttons at every refresh: the same again changes nothing.
  if (gtk_label_get_text(label_.gobj()) == label.raw()) return;
  label_.set_text(label);
  refresh();
}

void Button::setVariant(ButtonVariant variant) {
  if (variant == variant_) return;
  variant_ = variant;
  refresh();
}

void Button::setSize(ButtonSize size) {
  if (size == size_) return;
  size_ = size;
  refresh();
}

void Button::setPressed(std::optional<bool> pressed) {
  if (pressed == pressed_) return;
  pressed_ = pressed;
  refresh();
}

void Button::setLoading(bool loading) {
  if (loading == loading_) return;
  loading_ = loading;
  refresh();
}

void Button::setLoadingLabel(const Glib::ustring& label) {
  if (label.raw() == loadingLabel_.raw()) return;
  loadingLabel_ = label;
  refresh();
}

void Button::setIcon(std::optional<Glyph> icon) {
  if (icon == glyph_) return;
  glyph_ = icon;
  refresh();
}

void Button::setReason(const Glib::ustring& reason) {
  // Returns early only when both text and visibility already match, so an empty reason on a hidden
  // label does nothing.
  if (gtk_label_get_text(reason_.gobj()) == reason.raw() &&
      reason_.get_visible() == !reason.empty()) {
    return;
  }
  ui::setText(reason_, reason);
  reason_.set_visible(!reason.empty());
  if (reason.empty()) {
    // The described-by relation exists only while a reason shows; the description is set either
    // way and emptied with the reason.
    a11y::unrelate(control_, ATK_RELATION_DESCRIBED_BY, reason_);
  } else {
    a11y::relate(control_, ATK_RELATION_DESCRIBED_BY, reason_);
  }
  a11y::setDescription(control_, reason);
}

void Button::setShrinkable(bool shrinkable) {
  // Not refreshed: ellipsizing changes only how both labels shrink, and they always change
  // together.
  label_.set_ellipsize(shrinkable ? Pango::ELLIPSIZE_END : Pango::ELLIPSIZE_NONE);
  workingLabel_.set_ellipsize(shrinkable ? Pango::ELLIPSIZE_END : Pango::ELLIPSIZE_NONE);
}

void Button::setBlock(bool block) {
  if (block == block_) return;
  block_ = block;
  refresh();
}

void Button::setAccessibleLabel(const Glib::ustring& label) {
  if (label.raw() == accessibleLabel_.raw()) return;
  accessibleLabel_ = label;
  refresh();
}

void Button::setDisabled(bool disabled) {
  // Sensitivity itself holds the disabled state; refresh is skipped because only the cursor
  // depends on it.
  if (control_.get_sensitive() == !disabled) return;
  control_.set_sensitive(!disabled);
  updateCursor();
}

void Button::refresh() {
  // Each class only toggled: taking the current one off and on again would
  // restyle the button, and lay the window out again, on every refresh.
  for (ButtonVariant v : {ButtonVariant::Primary, ButtonVariant::Secondary, ButtonVariant::Quiet,
                          ButtonVariant::Danger, ButtonVariant::Inverse}) {
    toggleClass(control_, variantClass(v), v == variant_);
  }
  for (ButtonSize s : {ButtonSize::Sm, ButtonSize::Md, ButtonSize::Lg, ButtonSize::Hero}) {
    toggleClass(control_, sizeClass(s), s == size_);
  }

  const kit::button::Size& dims = sizeDims(size_);
  // Read once so the class, the label visibility and the accessible name agree within this pass.
  const bool iconOnlyNow = iconOnly();
  toggleClass(control_, css::ICON_ONLY, iconOnlyNow);
  toggleClass(control_, css::PRESSED, pressed_.value_or(false));
  toggleClass(control_, css::WORKING, loading_);

  for (Gtk::Box* box : {&idle_, &working_}) box->set_spacing(dims.gap);
  for (Icon* icon : {&icon_, &loader_}) icon->setTextScale(dims.iconEm);
  // With no glyph the icon keeps its last glyph and is only hidden.
  if (glyph_) icon_.setGlyph(*glyph_);
  icon_.set_visible(glyph_.has_value());
  label_.set_visible(!iconOnlyNow);
  // The working label is filled even while idle, so the stack, sizing both children, already
  // counts it.
  ui::setText(workingLabel_, loadingLabel_);
  workingLabel_.set_visible(!iconOnlyNow);
  cell_.set_visible_child(loading_ ? working_ : idle_);

  // A toggle reports whether it is pressed.
  a11y::setRole(control_, pressed_ ? ATK_ROLE_TOGGLE_BUTTON : ATK_ROLE_PUSH_BUTTON);
  a11y::setState(control_, ATK_STATE_PRESSED, pressed_.value_or(false));
  // An icon-only button always speaks the accessible label, even while loading; otherwise that
  // label wins only when set and not loading, else the loading label or the visible text is
  // spoken.
  if (iconOnlyNow || (!accessibleLabel_.empty() && !loading_)) {
    a11y::setName(control_, accessibleLabel_);
  } else {
    a11y::setName(control_, loading_ ? loadingLabel_ : label_.get_text());
  }
  // The overlaid status carries the loading label only while loading and is empty otherwise.
  ui::setText(status_, loading_ ? loadingLabel_ : Glib::ustring());

  // A block button fills the row; otherwise it sits at the start at its natural width.
  set_hexpand(block_);
  set_halign(block_ ? Gtk::ALIGN_FILL : Gtk::ALIGN_START);
  updateCursor();
}

void Button::updateCursor() {
  GdkWindow* events = gtk_button_get_event_window(control_.gobj());
  if (!events) return;
  // Disabled wins over loading: "not-allowed" first, then "progress", and nullptr restores the
  // window's default cursor.
  const char* name = !control_.get_sensitive() ? "not-allowed" : loading_ ? "progress" : nullptr;
  GdkCursor* cursor =
      name ? gdk_cursor_new_from_name(gdk_window_get_display(events), name) : nullptr;
  gdk_window_set_cursor(events, cursor);
  // The window takes its own reference, so the created cursor is released here.
  if (cursor) g_object_unref(cursor);
}

}  // namespace velto::ui
