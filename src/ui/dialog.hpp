#pragma once

// `Dialog`: an irreversible step, confirmed or cancelled, in a modal layer.

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>

#include "ui/button.hpp"
#include "ui/icons.hpp"
#include "ui/overlay.hpp"
#include "ui/segmented.hpp"

namespace velto::ui {

enum class DialogTone { Primary, Danger };

class Dialog {
 public:
  explicit Dialog(std::function<void()> onClose);

  // Opens over the host `anchor` stands in, or closes; focus goes back to
  // what had it.
  void setOpen(bool open, Gtk::Widget& anchor);
  void close() { layer_.hide(); }
  bool shown() const { return layer_.shown(); }

  void setTitle(const Glib::ustring& title);
  // Content under the title; the dialog does not own it.
  void setContent(Gtk::Widget& content);
  void setBody(const Glib::ustring& body);
  // With a handler, the footer's confirm button and Enter call it.
  void setOnConfirm(std::function<void()> onConfirm);
  void setLabels(const Glib::ustring& confirm, const Glib::ustring& cancel);
  void setTone(DialogTone tone);
  void setBusy(bool busy);
  bool busy() const { return busy_; }
  // Empty for none.
  void setError(const Glib::ustring& error);

  ModalLayer& layer() { return layer_; }
  Gtk::Box& box() { return card_; }
  const Gtk::Label& title() const { return title_; }
  const Gtk::Label& body() const { return body_; }
  const Gtk::Label& error() const { return errorText_; }
  // The alert that holds the error.
  Gtk::Box& errorRegion() { return errorBox_; }
  bool errorShown() const { return errorBox_.get_visible(); }
  Button& confirmButton() { return confirm_; }
  Button& cancelButton() { return cancel_; }
  Gtk::ScrolledWindow& scroller() { return scroll_; }

 private:
  bool onEnter(GdkEventKey* event);

  Gtk::Box card_;
  Gtk::Label title_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box content_;
  Gtk::Label body_;
  KitBox errorBox_;
  Icon errorIcon_;
  Gtk::Label errorText_;
  Gtk::Box footer_;
  Button cancel_;
  Button confirm_;
  std::function<void()> onClose_;
  std::function<void()> onConfirm_;
  bool busy_ = false;
  ModalLayer layer_;
};

}  // namespace velto::ui
