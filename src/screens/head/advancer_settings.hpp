#pragma once

// `AdvancerSettings`: "Posun soutěže", who calls the next start and opens the
// next category. The head judge's "Nastavení" and IT show it. A choice shows
// at once and holds until a flow read shows it, it is refused, or 15 s pass.

#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "live/client.hpp"
#include "live/holds.hpp"
#include "live/live_read.hpp"
#include "platform/executor.hpp"
#include "platform/task.hpp"
#include "screens/status_report.hpp"
#include "ui/loading.hpp"
#include "ui/segmented.hpp"
#include "ui/states.hpp"
#include "ui/text.hpp"

namespace velto::screens {

class AdvancerSettings : public Gtk::Box {
 public:
  AdvancerSettings(platform::Executor& executor, live::LiveClient& client);
  ~AdvancerSettings() override;

  ui::Segmented& choice() { return choice_; }
  const ui::Text& line() const { return line_; }
  ui::Loading& loading() { return loading_; }
  ui::ErrorState& errorState() { return error_; }
  Gtk::Box& section() { return section_; }

 private:
  void refresh();
  void choose(const std::string& advancer);
  platform::Task<void> submit(std::string advancer);

  platform::Executor& executor_;
  live::LiveClient& client_;
  live::ClientState state_;
  live::FlowRead read_;
  std::optional<live::AdvancerFrom> from_;
  bool drawing_ = false;
  ui::Loading loading_;
  ui::ErrorState error_;
  Gtk::Box section_;
  ui::Text title_;
  ui::Text text_;
  ui::Segmented choice_;
  ui::Text line_;
  UseStatusNotice stale_;
  live::Subscription stateSub_;
  live::Subscription readSub_;
  platform::Executor::TimerId timer_ = 0;
  platform::TaskScope scope_;
};

}  // namespace velto::screens
