#pragma once

// What assistive technology hears from the kit. GTK derives names, roles and
// states from its own widgets; the kit's controls say more than that (a
// toggle that is pressed, a chosen option, a field that is invalid, a status
// line that is read when it changes, an icon that is not there at all). Their
// accessibles are GTK's own with those extras on top: a kit class installs
// the extended type once in its class init, and the setters below change
// what its instances report.

#include <atk/atk.h>
#include <glib-object.h>
#include <glibmm/extraclassinit.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include <string>
#include <vector>

namespace velto::ui::a11y {

// The accessible type that reports the extras, derived from GTK's accessible
// type for that kind of widget (GTK_TYPE_BUTTON_ACCESSIBLE and so on).
GType extendedType(GType gtkAccessibleType);

// For a kit class's class init: its instances get the extended accessible of
// `gtkAccessibleType`, with `role` unless it is ATK_ROLE_INVALID.
void install(void* widgetClass, GType gtkAccessibleType, AtkRole role = ATK_ROLE_INVALID);

// The extras; they need a widget whose class installed an extended type.
void setState(Gtk::Widget& widget, AtkStateType state, bool on);
// An object attribute ("live" = "polite" and so on); an empty value removes it.
void setAttribute(Gtk::Widget& widget, const std::string& name, const std::string& value);
// A control that is one thing to a listener: its parts are not its children.
void setLeaf(Gtk::Widget& widget, bool leaf);
// The children in the order they are read, where it differs from the order
// they are drawn in (a tab bar drawn under its panel is read first).
void setReadingOrder(Gtk::Widget& widget, std::vector<Gtk::Widget*> children);
// Not there at all: no name, no children, a redundant object that is neither
// visible nor showing, which readers skip. False brings it back.
void setHidden(Gtk::Widget& widget, bool hidden = true);

// These work on any widget.
void setName(Gtk::Widget& widget, const Glib::ustring& name);
void setDescription(Gtk::Widget& widget, const Glib::ustring& description);
void setRole(Gtk::Widget& widget, AtkRole role);
// A relation and its reciprocal (described-by with description-for,
// labelled-by with label-for, controller-for with controlled-by).
void relate(Gtk::Widget& from, AtkRelationType type, Gtk::Widget& to);
void unrelate(Gtk::Widget& from, AtkRelationType type, Gtk::Widget& to);

// A polite live region: a reader announces its text when it changes.
inline constexpr const char* LIVE = "live";
inline constexpr const char* POLITE = "polite";
inline constexpr const char* ASSERTIVE = "assertive";

// Words for the ear only: laid out at no size and never drawn, yet read. As a
// status line (`live`), a reader announces each new text.
class VisuallyHidden : public Glib::ExtraClassInit, public Gtk::Label {
 public:
  explicit VisuallyHidden(const Glib::ustring& text = {}, bool live = false);

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace velto::ui::a11y
