/*
 * Builds the centred column shared by empty and error states: an icon, a title and an optional
 * text, with each label's natural width capped at `STATE_MAX_EM` em of its own font so that it
 * wraps. `SurfaceState` packs the three into a vertical box and keeps the text hidden until it is
 * given non-empty words. `Empty` adds a muted icon, its text and, through `setAction`, a
 * caller-owned control under the text. `ErrorState` uses `errorMessage` of the failure as its
 * title and marks itself an alert. Its `setOnRetry` builds a retry button on first use and drops
 * it when the handler is cleared.
 */
#include "ui/states.hpp"

#include <gtk/gtk-a11y.h>

#include <algorithm>
#include <cmath>

#include "ui/a11y.hpp"
#include "ui/draw.hpp"
#include "ui/fonts.hpp"
#include "ui/send_state.hpp"  // emPx
#include "ui/state_style.hpp"
#include "ui/state_words.hpp"
#include "ui/strings.hpp"

namespace velto::ui {

namespace {

void stateClassInit(void* klass, void*) {
  a11y::install(klass, GTK_TYPE_CONTAINER_ACCESSIBLE);
}

constexpr double TITLE_LEADING = 1.25;

// A label asks for its whole text on one line; the cap makes it wrap there.
void cap(const Gtk::Widget& label, int& minimum, int& natural) {
  // The cap is capped in turn by `minimum`. For example, with a 16 px em the cap is 576 px, so a
  // natural width of 900 becomes 576. If the minimum were 600, 600 is kept, because natural may
  // never fall below minimum.
  const int most = static_cast<int>(std::lround(emPx(label) * STATE_MAX_EM));
  natural = std::max(minimum, std::min(natural, most));
}

}  // namespace

void StateLabel::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // Gtk's own measure of the whole text runs first, and only then is its natural width cut down.
  Gtk::Label::get_preferred_width_vfunc(minimum, natural);
  cap(*this, minimum, natural);
}

void StateLabel::get_preferred_width_for_height_vfunc(int height, int& minimum,
                                                      int& natural) const {
  Gtk::Label::get_preferred_width_for_height_vfunc(height, minimum, natural);
  cap(*this, minimum, natural);
}

SurfaceState::SurfaceState(Glyph glyph, const char* iconClass, const Glib::ustring& title)
    : Glib::ObjectBase("VeltoSurfaceState"),
      Glib::ExtraClassInit(&stateClassInit),
      Gtk::Box(Gtk::ORIENTATION_VERTICAL, space::S_3),
      icon_(glyph, STATE_ICON_SIDE) {
  get_style_context()->add_class(css::STATE);
  set_valign(Gtk::ALIGN_CENTER);
  icon_.get_style_context()->add_class(iconClass);
  icon_.set_halign(Gtk::ALIGN_CENTER);
  title_.get_style_context()->add_class(css::STATE_TITLE);
  text_.get_style_context()->add_class(css::STATE_TEXT);
  Pango::AttrList titleAttrs = roleAttributes(FontRole::Name, true);
  // Only the title gets the extra 1.25 line height; the text keeps the role's plain spacing.
  pango_attr_list_insert(titleAttrs.gobj(), pango_attr_line_height_new(TITLE_LEADING));
  title_.set_attributes(titleAttrs);
  for (StateLabel* label : {&title_, &text_}) {
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_halign(Gtk::ALIGN_CENTER);
  }
  pack_start(icon_, Gtk::PACK_SHRINK);
  pack_start(title_, Gtk::PACK_SHRINK);
  pack_start(text_, Gtk::PACK_SHRINK);
  show_all_children();
  // This is set after `show_all_children` has shown the text, so a later `show_all` from a parent
  // cannot bring back an empty text line.
  text_.set_no_show_all(true);
  setTitle(title);
  // The text stays hidden until `setText` gets non-empty words.
  text_.hide();
}

void SurfaceState::setTitle(const Glib::ustring& title) {
  ui::setText(title_, title);
}

void SurfaceState::setText(const Glib::ustring& text) {
  ui::setText(text_, text);
  // Visibility follows the words, so empty text removes the line and its spacing from the column.
  text_.set_visible(!text.empty());
}

void SurfaceState::setAlert(bool alert) {
  a11y::setRole(*this, alert ? ATK_ROLE_ALERT : ATK_ROLE_PANEL);
  // A state that is not an alert gets an empty live attribute, not a polite one.
  a11y::setAttribute(*this, a11y::LIVE, alert ? a11y::ASSERTIVE : "");
}

Empty::Empty(const Glib::ustring& title, const Glib::ustring& text, Glyph glyph)
    : Glib::ObjectBase("VeltoEmpty"), SurfaceState(glyph, css::STATE_ICON_MUTE, title) {
  // The default empty `text` leaves the line hidden.
  setText(text);
}

void Empty::setAction(Gtk::Widget& action) {
  action.set_halign(Gtk::ALIGN_CENTER);
  // Packed after icon, title and text, so the control sits last in the column.
  pack_start(action, Gtk::PACK_SHRINK);
  action.show();
}

ErrorState::ErrorState(std::string_view error)
    : Glib::ObjectBase("VeltoErrorState"),
      SurfaceState(Glyph::CircleX, css::STATE_ICON_ERR, errorMessage(error)) {
  setAlert(true);
}

ErrorState::ErrorState(const std::exception_ptr& error)
    : Glib::ObjectBase("VeltoErrorState"),
      SurfaceState(Glyph::CircleX, css::STATE_ICON_ERR, errorMessage(error)) {
  setAlert(true);
}

void ErrorState::setError(std::string_view error) {
  setTitle(errorMessage(error));
}

void ErrorState::setError(const std::exception_ptr& error) {
  setTitle(errorMessage(error));
}

// The handler is stored first, so a press on an existing button calls the new handler without
// reconnecting. An empty handler drops the button.
void ErrorState::setOnRetry(std::function<void()> onRetry) {
  onRetry_ = std::move(onRetry);
  if (!onRetry_) {
    retry_.reset();
    return;
  }
  if (retry_) return;
  retry_ = std::make_unique<Button>(S.retry, ButtonVariant::Secondary);
  retry_->set_halign(Gtk::ALIGN_CENTER);
  // The lambda reads `onRetry_` at press time rather than capturing the handler.
  retry_->signalPress().connect([this] {
    if (onRetry_) onRetry_();
  });
  pack_start(*retry_, Gtk::PACK_SHRINK);
  retry_->show();
}

}  // namespace velto::ui
