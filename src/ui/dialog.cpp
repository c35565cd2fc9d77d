#include "ui/dialog.hpp"

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/linkbutton.h>
#include <gtkmm/textview.h>
#include <gtkmm/viewport.h>

#include "ui/a11y.hpp"
#include "ui/fonts.hpp"
#include "ui/state_style.hpp"
#include "ui/strings.hpp"

namespace velto::ui {

namespace {
constexpr int MAX_WIDTH = 560;
constexpr int MAX_CHARS = 30;
}  // namespace

Dialog::Dialog(std::function<void()> onClose)
    : card_(Gtk::ORIENTATION_VERTICAL, space::S_4),
      content_(Gtk::ORIENTATION_VERTICAL, space::S_4),
      errorBox_(Gtk::ORIENTATION_HORIZONTAL, ATK_ROLE_ALERT),
      errorIcon_(Glyph::CircleX),
      footer_(Gtk::ORIENTATION_HORIZONTAL, space::S_3),
      cancel_(S.cancel, ButtonVariant::Quiet),
      confirm_(S.confirm, ButtonVariant::Primary),
      onClose_(std::move(onClose)),
      layer_(card_, [this] {
        // Nothing closes under work still running.
        if (!busy_ && onClose_) onClose_();
      }) {
  card_.get_style_context()->add_class(css::DIALOG);
  card_.set_size_request(MAX_WIDTH, -1);
  a11y::setRole(card_, ATK_ROLE_DIALOG);
  title_.get_style_context()->add_class(css::DIALOG_TITLE);
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  {
    Pango::AttrList attrs = roleAttributes(FontRole::Name, true);
    pango_attr_list_insert(attrs.gobj(), pango_attr_line_height_new(1.2));
    title_.set_attributes(attrs);
  }
  content_.get_style_context()->add_class(css::DIALOG_CONTENT);
  body_.set_xalign(0);
  body_.set_line_wrap(true);
  content_.pack_start(body_, Gtk::PACK_SHRINK);
  errorBox_.set_spacing(space::S_2);
  errorBox_.get_style_context()->add_class(css::DIALOG_ERROR);
  errorText_.set_xalign(0);
  errorText_.set_line_wrap(true);
  errorBox_.pack_start(errorIcon_, Gtk::PACK_SHRINK);
  errorBox_.pack_start(errorText_, Gtk::PACK_EXPAND_WIDGET);
  // The server's refusal is read at once, over whatever the reader says.
  a11y::setAttribute(errorBox_, a11y::LIVE, a11y::ASSERTIVE);
  footer_.set_halign(Gtk::ALIGN_END);
  footer_.set_margin_top(space::S_2);
  footer_.pack_start(cancel_, Gtk::PACK_SHRINK);
  footer_.pack_start(confirm_, Gtk::PACK_SHRINK);
  cancel_.signalPress().connect([this] {
    if (!busy_ && onClose_) onClose_();
  });
  confirm_.signalPress().connect([this] {
    if (!busy_ && onConfirm_) onConfirm_();
  });
  card_.pack_start(title_, Gtk::PACK_SHRINK);
  // A long content scrolls on its own; the title and the buttons stay in sight.
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.set_propagate_natural_height(true);
  // Not a stop of its own for Tab: the controls inside are.
  scroll_.set_can_focus(false);
  scroll_.add(content_);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroll_.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
    // Tab into the hidden part brings the control into view.
    content_.set_focus_vadjustment(scroll_.get_vadjustment());
  }
  card_.pack_start(scroll_, Gtk::PACK_SHRINK);
  card_.pack_start(errorBox_, Gtk::PACK_SHRINK);
  card_.pack_start(footer_, Gtk::PACK_SHRINK);
  // Wrapped text asks for no more than the card's width: the card sets it.
  for (Gtk::Label* label : {&title_, &body_, &errorText_}) label->set_max_width_chars(MAX_CHARS);
  card_.show_all();
  for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&body_), static_cast<Gtk::Widget*>(&errorBox_),
                         static_cast<Gtk::Widget*>(&footer_)}) {
    w->set_no_show_all(true);
    w->hide();
  }
  layer_.setPrimary(&confirm_.control());
  layer_.setOnEnter(sigc::mem_fun(*this, &Dialog::onEnter));
}

void Dialog::setOpen(bool open, Gtk::Widget& anchor) {
  if (open) {
    // Never wider than the window leaves room for.
    const int room = anchor.get_toplevel()->get_allocated_width() - 2 * space::S_4;
    card_.set_size_request(std::min(MAX_WIDTH, std::max(room, 0)), -1);
    layer_.show(anchor);
  } else {
    layer_.hide();
  }
}

void Dialog::setTitle(const Glib::ustring& title) {
  title_.set_text(title);
  a11y::setName(card_, title);
}

void Dialog::setContent(Gtk::Widget& content) {
  content_.pack_start(content, Gtk::PACK_SHRINK);
  content.show();
}

void Dialog::setBody(const Glib::ustring& body) {
  body_.set_text(body);
  body_.set_visible(!body.empty());
}

void Dialog::setOnConfirm(std::function<void()> onConfirm) {
  onConfirm_ = std::move(onConfirm);
  footer_.set_visible(static_cast<bool>(onConfirm_));
  if (onConfirm_) footer_.show_all();
}

void Dialog::setLabels(const Glib::ustring& confirm, const Glib::ustring& cancel) {
  confirm_.setLabel(confirm);
  cancel_.setLabel(cancel);
}

void Dialog::setTone(DialogTone tone) {
  confirm_.setVariant(tone == DialogTone::Danger ? ButtonVariant::Danger : ButtonVariant::Primary);
}

void Dialog::setBusy(bool busy) {
  busy_ = busy;
  confirm_.setLoading(busy);
  cancel_.setDisabled(busy);
  // Suspended while it worked: it closes now that the work settled.
  if (!busy) layer_.askAgain();
}

void Dialog::setError(const Glib::ustring& error) {
  const bool inSight = errorBox_.get_mapped();
  const bool changed = errorText_.get_text() != error;
  errorText_.set_text(error);
  errorBox_.set_visible(!error.empty());
  if (error.empty()) return;
  errorBox_.show_all();
  // Coming into sight, the alert is announced by its own mapping; a new
  // sentence replacing one in sight would go unheard without this.
  if (inSight && changed) {
    atk_object_notify_state_change(gtk_widget_get_accessible(GTK_WIDGET(errorBox_.gobj())),
                                   ATK_STATE_SHOWING, true);
  }
}

bool Dialog::onEnter(GdkEventKey*) {
  // Buttons, choice lists, links and multi-line fields have their own Enter.
  auto* window = dynamic_cast<Gtk::Window*>(card_.get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  if (focus && (dynamic_cast<Gtk::Button*>(focus) || dynamic_cast<Gtk::ComboBox*>(focus) ||
                dynamic_cast<Gtk::TextView*>(focus))) {
    return false;
  }
  // Stopped here either way: a layer under this one must not see it.
  if (onConfirm_ && !busy_) onConfirm_();
  return true;
}

}  // namespace velto::ui
