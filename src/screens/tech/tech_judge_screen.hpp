#pragma once

// `TechJudgeScreen`: the screen of a technical seat's device, and of the head
// judge acting for a technical seat. It reads the place's seat view, keeps
// the counts of the chosen start on the device until "Potvrdit start" sends
// them in one command, and shows the judge frame around the category bar,
// the rail of starts, the deductions and the summary (tablet, laptop) or
// `TechPhone` (phone).

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>

#include "judge/acting.hpp"
#include "live/client.hpp"
#include "live/live_read.hpp"
#include "platform/executor.hpp"
#include "platform/task.hpp"
#include "screens/judge/judge_parts.hpp"
#include "screens/screen_style.hpp"
#include "screens/tech/deductions.hpp"
#include "screens/tech/parts.hpp"
#include "screens/tech/tech_logic.hpp"
#include "screens/tech/tech_phone.hpp"
#include "ui/layout.hpp"

namespace velto::screens::tech {

class TechJudgeScreen : public Gtk::Box {
 public:
  TechJudgeScreen(platform::Executor& clock, live::LiveClient& client,
                  std::optional<judge::Acting> acting = std::nullopt);
  ~TechJudgeScreen() override;

  const shared::SeatView* view() const { return read_.view().get(); }
  std::optional<std::string> chosen() const;
  const DeductionsForm* form() const { return form_.get(); }

  judging::JudgeFrame& frame() { return frame_; }
  judging::SeatHeader* header() { return header_.get(); }
  judging::EntryList& rail() { return rail_; }
  Gtk::Widget& railBox() { return railScroll_; }
  Deductions* deductions() { return deductions_.get(); }
  TechSummary& summary() { return summary_; }
  TechPhone* phone() { return phone_.get(); }
  SecondsDialog& secondsDialog() { return seconds_; }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  void onView();
  void onState(const live::ClientState& state);
  void relayout();
  void refresh();
  const shared::SeatEntry* entry() const;
  StartShown shown() const;
  void choose(const std::string& entry);
  void count(const std::string& item, std::int64_t n);
  void confirm();
  void pressDnf();
  void takeBack();
  const judge::Acting* acting() const { return acting_ ? &*acting_ : nullptr; }

  platform::Executor& clock_;
  live::LiveClient& client_;
  std::optional<judge::Acting> acting_;
  live::ClientState state_;
  live::LiveRead<shared::SeatView> read_;
  judging::Chosen chosen_;
  // Shared with the commands it sends, which may outlive a rebuild.
  std::shared_ptr<DeductionsForm> form_;
  judging::JudgeFrame frame_;
  ScreenStyle style_;
  Gtk::Box content_;
  std::unique_ptr<judging::SeatHeader> header_;
  // Asks for no width or height of its own, so the window can turn to a
  // phone's size while the tablet's layout still stands.
  Gtk::ScrolledWindow bodyScroll_;
  Gtk::Box body_;
  Gtk::ScrolledWindow railScroll_;
  judging::EntryList rail_;
  Gtk::Box centre_;
  std::unique_ptr<Deductions> deductions_;
  std::string deductionsFor_;  // the start whose items the centre was built for
  TechSummary summary_;
  std::unique_ptr<TechPhone> phone_;
  SecondsDialog seconds_;
  ui::PhoneWatch phoneQuery_;
  ui::MediaWatch portrait_;
  ui::MediaWatch narrow_;
  live::Subscription readSub_;
  live::Subscription stateSub_;
  platform::TaskScope scope_;
};

}  // namespace velto::screens::tech
