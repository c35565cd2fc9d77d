#pragma once

#include <glibmm/extraclassinit.h>
#include <gtkmm/box.h>

#include <memory>
#include <vector>

namespace velto::ui {

inline constexpr const char* LOADING_LABEL = "Načítá se";

// The still skeleton of a surface that is not there yet: a head bar and
// `rows` bars. Assistive technology meets one busy status region named by the
// label and nothing inside it. It never moves.
class Loading : public Glib::ExtraClassInit, public Gtk::Box {
 public:
  static constexpr int DEFAULT_ROWS = 4;

  explicit Loading(int rows = DEFAULT_ROWS, const Glib::ustring& label = LOADING_LABEL);

  void setRows(int rows);
  void setLabel(const Glib::ustring& label);
  int rows() const { return static_cast<int>(bars_.size()); }
  const Glib::ustring& label() const { return label_; }

 private:
  // A bar drawn over the first 40 % of the width it is given.
  class HeadBar : public Gtk::Box {
   public:
    HeadBar();

   protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;
  };

  HeadBar head_;
  std::vector<std::unique_ptr<Gtk::Box>> bars_;
  Glib::ustring label_;
};

}  // namespace velto::ui
