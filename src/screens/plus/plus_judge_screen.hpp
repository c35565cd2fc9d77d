#pragma once

// `PlusJudgeScreen`: the screen of a plus seat's device, and of the head
// judge acting for a plus seat. It reads the place's seat view and shows the
// judge frame around the category bar and the table (tablet, laptop) or the
// one-start flow (phone), both on one sheet rebuilt when the category changes.

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

#include "judge/acting.hpp"
#include "judge/plus_sheet.hpp"
#include "live/client.hpp"
#include "live/live_read.hpp"
#include "platform/executor.hpp"
#include "platform/task.hpp"
#include "screens/judge/judge_parts.hpp"
#include "screens/plus/plus_phone.hpp"
#include "screens/plus/score_sheet.hpp"
#include "ui/layout.hpp"

namespace velto::screens::plus {

class PlusJudgeScreen : public Gtk::Box {
 public:
  PlusJudgeScreen(platform::Executor& clock, live::LiveClient& client,
                  std::optional<judge::Acting> acting = std::nullopt);
  ~PlusJudgeScreen() override;

  judging::JudgeFrame& frame() { return frame_; }
  judging::SeatHeader* header() { return header_.get(); }
  ScoreSheet* scoreSheet() { return table_.get(); }
  PlusPhone* phone() { return phone_.get(); }
  judge::PlusSheet* sheet() { return sheet_.get(); }
  const shared::SeatView* view() const { return read_.view().get(); }

 private:
  void onView();
  void onState(const live::ClientState& state);
  void relayout();
  void submit(const std::string& entry);

  platform::Executor& clock_;
  live::LiveClient& client_;
  std::optional<judge::Acting> acting_;
  live::ClientState state_;
  live::LiveRead<shared::SeatView> read_;
  std::shared_ptr<judge::PlusSheet> sheet_;
  std::optional<std::string> sheetCategory_;
  judging::JudgeFrame frame_;
  Gtk::Box content_;
  std::unique_ptr<judging::SeatHeader> header_;
  std::unique_ptr<ScoreSheet> table_;
  std::unique_ptr<PlusPhone> phone_;
  ui::PhoneWatch phoneQuery_;
  ui::MediaWatch portrait_;
  live::Subscription readSub_;
  live::Subscription stateSub_;
  // Submits run here, each holding its sheet, so a new category never cuts
  // one short.
  platform::TaskScope scope_;
};

}  // namespace velto::screens::plus
