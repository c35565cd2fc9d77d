#pragma once

// `TechPhone`: the technical judge on a phone. The chosen start in a band on
// top (a tap opens the starts), the sentences about the category, every
// deduction as one list of large counters, and DNF with "Potvrdit start" in
// the dock. It draws what its owner's form says and asks the owner to act.

#include <gtkmm/box.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "judge/acting.hpp"
#include "live/client.hpp"
#include "platform/executor.hpp"
#include "screens/judge/judge_parts.hpp"
#include "screens/tech/deductions.hpp"
#include "ui/banner.hpp"
#include "ui/button.hpp"
#include "ui/icons.hpp"
#include "ui/states.hpp"
#include "ui/text.hpp"

namespace velto::screens::tech {

struct PhoneActions {
  std::function<void(const std::string& item, std::int64_t n)> add;
  std::function<void(const shared::DeductionItem& item)> editSeconds;
  std::function<void()> confirm;
  std::function<void()> dnf;  // the DNF button: mark through the dialog, or take back
  std::function<void()> takeBack;
  std::function<void(const std::string& entry)> choose;
  std::function<void()> redraw;  // the row being edited changed
};

class TechPhone : public Gtk::Box {
 public:
  TechPhone(platform::Executor& clock, live::LiveClient& client, const judge::Acting* acting,
            PhoneActions actions);
  ~TechPhone() override;

  // `shown.entry` and `shown.form` are null without a chosen start.
  void refresh(const shared::SeatView& view, const StartShown& shown,
               const live::ClientState& state);
  // The row being edited is that of one start and sheet version.
  void forgetEditing() { editing_.reset(); }

  struct Row {
    shared::DeductionItem item;
    bool quick = false;
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box line{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box text{Gtk::ORIENTATION_VERTICAL};
    ui::Text name;
    std::unique_ptr<ui::Button> nameButton;  // the quick item's
    ui::Text rate;
    ui::Button minus{"", ui::ButtonVariant::Secondary};
    Gtk::Label count;
    std::unique_ptr<ui::Button> seconds;  // a per-second item's count
    ui::Button plus{"", ui::ButtonVariant::Secondary};
    Gtk::Box steps{Gtk::ORIENTATION_HORIZONTAL};
    std::vector<std::unique_ptr<ui::Button>> stepButtons;
  };

  judging::PhoneStartBand& band() { return band_; }
  judging::StartsSheet& starts() { return starts_; }
  ui::Banner& failBanner() { return fail_; }
  judging::SeatBanners& banners() { return banners_; }
  ui::Banner& allConfirmed() { return allConfirmed_; }
  ui::Empty& idleState() { return idle_; }
  ui::Empty& asideState() { return aside_; }
  Gtk::Box& dnfPanel() { return dnf_; }
  ui::Button& takeBackButton() { return takeBack_; }
  Gtk::Box& list() { return list_; }
  std::vector<std::unique_ptr<Row>>& rows() { return rows_; }
  ui::Button& dnfButton() { return dnfButton_; }
  ui::Button& confirmButton() { return confirm_; }
  const ui::Text& reason() const { return reason_; }
  Gtk::Box& unstored() { return unstored_; }
  const std::optional<std::string>& editing() const { return editing_; }

 private:
  void buildRows(const shared::SeatView& view);
  void edit(const std::string& item);

  PhoneActions actions_;
  judging::PhoneStartBand band_;
  judging::StartsSheet starts_;
  judging::ConfirmCategory sheetConfirm_;
  Gtk::Box banners_box_;
  ui::Banner fail_;
  judging::SeatBanners banners_;
  ui::Banner allConfirmed_;
  judging::ConfirmCategory bannerConfirm_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box body_;
  ui::Empty idle_;
  ui::Empty aside_;
  Gtk::Box dnf_;
  ui::Icon flag_;
  ui::Text dnfText_;
  ui::Button takeBack_;
  Gtk::Box list_;
  std::vector<std::unique_ptr<Row>> rows_;
  std::vector<shared::DeductionItem> rowItems_;
  std::optional<std::string> editing_;
  Gtk::Box dock_;
  Gtk::Grid buttons_;
  ui::Button dnfButton_;
  ui::Button confirm_;
  ui::Text reason_;
  Gtk::Box unstored_;
  ui::Icon unstoredIcon_;
  ui::Text unstoredText_;
};

}  // namespace velto::screens::tech
