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
// A call or a mark changes a square or two, which are repainted where they
// stand; a new category or one more start paints the squares it has anew
// and hides those it does not need, so a switch makes no widgets.
class Strip : public Gtk::ScrolledWindow {
 public:
  Strip();
  void show(const std::vector<StripItem>& items);
  // The squares as drawn, for tests: one per item.
  const std::vector<Gtk::Box*>& squares() const { return squares_; }

 private:
  // A place in the row: the bar before a new category's first start, the
  // square, and what the square was last painted with.
  struct Square {
    Gtk::Box* bar = nullptr;
    Gtk::Box* box = nullptr;
    ui::Text* number = nullptr;
    ui::Text* note = nullptr;   // made when first needed
    ui::Icon* check = nullptr;  // made when first needed
    StripItem painted;
  };
  Square& make(const StripItem& item);
  void paint(Square& square, const StripItem& item);
  void showNote(Square& square, const StripItem& item);
  void keepInSight();

  Gtk::Box row_;
  std::vector<StripItem> items_;
  std::vector<Gtk::Box*> squares_;
  // Every square made, the first `items_.size()` shown.
  std::vector<Square> pool_;
  std::optional<std::string> followed_;
  bool pending_ = false;
  sigc::connection placed_;
  Parts parts_;
};

// "Celá kategorie": the category start by start, with each start's state.
// Drawn again only when what it shows changed; while the category keeps its
// starts, the rows are repainted where they stand.
class CategoryList : public Gtk::Box {
 public:
  CategoryList();
  void show(const shared::FlowView& view, bool portrait);
  const std::vector<Gtk::Box*>& rows() const { return rows_; }

 private:
  struct Drawing {
    bool portrait = false;
    ListHead head;
    std::vector<ListRow> rows;
    std::optional<std::string> boundary;
    friend bool operator==(const Drawing&, const Drawing&) = default;
  };
  struct Row {
    Gtk::Box* box = nullptr;
    ui::Bib* bib = nullptr;
    Gtk::Box* who = nullptr;
    ui::Text* title = nullptr;
    // Made when first needed.
    ui::Text* team = nullptr;
    ui::Chip* chip = nullptr;
    ui::Text* note = nullptr;
  };
  void build(const Drawing& drawing);
  void paintRow(Row& row, const ListRow* was, const ListRow& r);
  void paintBoundary(const std::optional<std::string>& boundary);

  std::optional<Drawing> drawn_;
  Gtk::Box* head_ = nullptr;
  ui::Text* name_ = nullptr;
  ui::Text* facts_ = nullptr;
  Gtk::Box* body_ = nullptr;
  Gtk::Box* boundary_ = nullptr;
  ui::Text* boundaryWords_ = nullptr;
  std::vector<Row> drawnRows_;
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
  // Draws again only what changed; the same facts rows and button keep
  // their widgets.
  void show(const shared::FlowStep& step, const shared::FlowView& view, bool portrait, bool phone,
            ui::Button* go, const std::string& goLine);
  // Lets go of the handed-in button, before its owner goes.
  void release();

 private:
  struct Drawing {
    NewCategoryFacts facts;
    bool portrait = false;
    bool phone = false;
    ui::Button* go = nullptr;
    std::string goLine;
    friend bool operator==(const Drawing&, const Drawing&) = default;
  };
  void build(const Drawing& drawing);

  Gtk::ScrolledWindow scroll_;
  Gtk::Box content_;
  ui::Button* go_ = nullptr;
  std::optional<Drawing> drawn_;
  ui::Text* position_ = nullptr;
  ui::Text* name_ = nullptr;
  ui::Text* figure_ = nullptr;
  ui::Text* words_ = nullptr;
  std::vector<std::pair<ui::Text*, ui::Text*>> rows_;
  Gtk::Box* foot_ = nullptr;
  ui::Text* goLine_ = nullptr;
  Parts parts_;
};

}  // namespace velto::screens::moderator
