#pragma once

// The current category: the strip of its starts, the list "Celá kategorie",
// and the full petrol panel of a category about to open.

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <optional>
#include <string>
#include <vector>

#include "screens/moderator/slots.hpp"
#include "ui/button.hpp"

namespace velto::screens::moderator {

// A row of squares, one per start, that scrolls sideways without a scroll
// bar and keeps the start on the floor (or else next) a third of the way in.
class Strip : public Gtk::ScrolledWindow {
 public:
  Strip();
  void show(const std::vector<StripItem>& items);
  // The squares as drawn, for tests: one per item.
  const std::vector<Gtk::Box*>& squares() const { return squares_; }

 private:
  void keepInSight();

  Gtk::Box row_;
  std::vector<StripItem> items_;
  std::vector<Gtk::Box*> squares_;
  std::optional<std::string> followed_;
  bool pending_ = false;
  Parts parts_;
};

// "Celá kategorie": the category start by start, with each start's state.
class CategoryList : public Gtk::Box {
 public:
  CategoryList();
  void show(const shared::FlowView& view, bool portrait);
  const std::vector<Gtk::Box*>& rows() const { return rows_; }

 private:
  std::vector<Gtk::Box*> rows_;
  Parts parts_;
};

// The category "Přejít na novou kategorii" opens, over the zone "Na řadě".
// `go` is the screen's "Přejít do kategorie", placed at the bottom while the
// device moves the competition on.
class NewCategoryPanel : public Gtk::Box {
 public:
  NewCategoryPanel();
  ~NewCategoryPanel() override;
  void show(const shared::FlowStep& step, const shared::FlowView& view, bool portrait, bool phone,
            ui::Button* go, const std::string& goLine);
  // Lets go of the handed-in button, before its owner goes.
  void release();

 private:
  Gtk::ScrolledWindow scroll_;
  Gtk::Box content_;
  ui::Button* go_ = nullptr;
  Parts parts_;
};

}  // namespace velto::screens::moderator
