#pragma once

// `PanelsList`: every judging table and one line per place, with what the
// place does now and whether a device sits there. The moderator's sheet
// "Poroty" and IT's overview both show it.

#include <gtkmm/box.h>

#include <vector>

#include "screens/head/head_judge_logic.hpp"
#include "screens/moderator/slots.hpp"

namespace velto::screens {

class PanelsList : public Gtk::Box {
 public:
  PanelsList();
  void show(const std::vector<OverviewPanel>& panels);
  // The place rows as drawn, in order.
  const std::vector<Gtk::Box*>& placeRows() const { return rows_; }

 private:
  std::vector<Gtk::Box*> rows_;
  moderator::Parts parts_;
};

}  // namespace velto::screens
