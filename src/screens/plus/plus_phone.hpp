#pragma once

// `PlusPhone`: the plus judge on a phone, one start and one area at a time,
// then a review of the start before sending. It runs on the same sheet as the
// tablet's table.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "judge/acting.hpp"
#include "judge/plus_sheet.hpp"
#include "live/client.hpp"
#include "platform/executor.hpp"
#include "screens/judge/judge_parts.hpp"
#include "screens/judge/seat_logic.hpp"
#include "screens/plus/phone_logic.hpp"
#include "ui/banner.hpp"
#include "ui/button.hpp"
#include "ui/keypad.hpp"
#include "ui/layout.hpp"
#include "ui/text.hpp"

namespace velto::screens::plus {

class PlusPhone : public Gtk::Box {
 public:
  using Submit = std::function<void(const std::string& entry)>;
  PlusPhone(platform::Executor& clock, live::LiveClient& client,
            std::shared_ptr<judge::PlusSheet> sheet, const judge::Acting* acting, Submit submit);
  ~PlusPhone() override;

  // After the sheet's view or the client state changed.
  void refresh(const live::ClientState& state);

  const std::optional<std::string>& shown() const { return shown_; }
  const PhoneStep& step() const { return step_; }
  bool keypadOut() const;

  judging::PhoneStartBand& band() { return band_; }
  judging::StartsSheet& starts() { return starts_; }
  ui::Keypad& keypad() { return keypad_; }
  ui::Button& primary() { return primary_; }
  ui::Button& back() { return back_; }
  ui::Button& sendButton() { return sendButton_; }
  ui::Button& toggle() { return toggle_; }
  std::vector<std::unique_ptr<ui::Button>>& steps() { return steps_; }
  std::vector<std::unique_ptr<Gtk::Button>>& tiles() { return tiles_; }
  std::vector<std::unique_ptr<Gtk::Button>>& reviewRows() { return reviewRows_; }
  const Gtk::Label& value() const { return value_; }
  const ui::Text& note() const { return note_; }
  const ui::Text& reviewLine() const { return reviewLine_; }
  ui::Banner& failedBanner() { return failed_; }
  ui::Banner& allDone() { return allDone_; }
  const ui::Text& idleTitle() const { return idleTitle_; }
  const ui::Text& idleText() const { return idleText_; }
  ui::Button& startsButton() { return startsButton_; }

  // What the judge does.
  void pick(const std::string& entry);
  void goTo(PhoneStep step);
  void typeKey(const std::string& key);
  void stepBy(std::int64_t cp);

 private:
  void buildAreaWidgets();
  // A phone on its side: the work on the left half, the dock on the right.
  void placeDock(bool side);
  void refreshArea(const shared::SeatEntry& e);
  void refreshReview(const shared::SeatEntry& e);
  void next();
  void send();
  const shared::SeatEntry* entryOf(const std::string& entry) const;
  std::string text(std::size_t area) const;

  platform::Executor& clock_;
  std::shared_ptr<judge::PlusSheet> sheet_;
  const judge::Acting* acting_;
  Submit submit_;
  live::ClientState state_;

  judging::Chosen chosen_;
  std::optional<std::string> shown_;
  PhoneStep step_;
  std::map<std::size_t, bool> keypadOut_;  // per area, once toggled
  bool fresh_ = true;

  judging::PhoneStartBand band_{"Celkem"};
  Gtk::Box banners_;
  ui::Banner failed_;
  judging::SeatBanners seatBanners_;
  ui::Banner allDone_;
  judging::ConfirmCategory bannerConfirm_;
  Gtk::Stack body_;

  // An area.
  Gtk::Box work_;
  Gtk::Box workMain_;
  Gtk::Box areaColumn_;
  ui::Text areaCount_;
  ui::Text areaName_;
  ui::Text areaLimits_;
  Gtk::Label value_;
  Gtk::Box noteLine_;
  ui::Icon noteIcon_{ui::Glyph::CircleAlert};
  ui::Text note_;
  Gtk::Box tilesRow_;
  std::vector<std::unique_ptr<Gtk::Button>> tiles_;
  std::vector<std::unique_ptr<Gtk::Label>> tileLabels_;
  Gtk::Box dock_;
  ui::Keypad keypad_;
  Gtk::Box stepsRow_;
  std::vector<std::unique_ptr<ui::Button>> steps_;
  Gtk::Box actions_;
  ui::Button toggle_;
  ui::Button primary_;

  // The review.
  Gtk::Box review_;
  Gtk::Box reviewMain_;
  Gtk::Box reviewSide_;
  Gtk::Box reviewList_;
  std::vector<std::unique_ptr<Gtk::Button>> reviewRows_;
  Gtk::Box totalLine_;
  ui::Text totalName_{"Celkem", ui::TextVariant::Label};
  ui::Text totalValue_{"", ui::TextVariant::Num};
  Gtk::Grid reviewDock_;  // "Zpět" a third of the width, the send button the rest
  ui::Button back_;
  ui::Button sendButton_;
  ui::Text reviewLine_;

  // A start that takes no marks now.
  Gtk::Box idleBox_;
  Gtk::Box idleState_;
  ui::Icon idleIcon_{ui::Glyph::Lock, 40};
  ui::Text idleTitle_;
  ui::Text idleText_;
  ui::Button startsButton_;

  judging::StartsSheet starts_;
  judging::ConfirmCategory sheetConfirm_;
  ui::MediaWatch landscape_;
};

}  // namespace velto::screens::plus
