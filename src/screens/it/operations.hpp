#pragma once

// `Operations`: the IT screen's "Zařízení a provoz": the live-state strip,
// every device of the competition with how it is doing and when the server
// last heard it (taking a role away and revoking, each after a question),
// and beside it the column that gives a device a role (`AssignRole`) and
// issues a pairing code (`PairDevice`).

#include <gtkmm/box.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live/client.hpp"
#include "live/device.hpp"
#include "platform/executor.hpp"
#include "platform/task.hpp"
#include "screens/it/it_reads.hpp"
#include "screens/it/it_screen_logic.hpp"
#include "screens/status_report.hpp"
#include "ui/attention.hpp"
#include "ui/banner.hpp"
#include "ui/button.hpp"
#include "ui/chip.hpp"
#include "ui/input.hpp"
#include "ui/layout.hpp"
#include "ui/sheet.hpp"
#include "ui/states.hpp"
#include "ui/text.hpp"

namespace velto::screens::it {

// "Přidělit roli": a device or a fleet tablet, and a function or a place.
class AssignRole : public Gtk::Box {
 public:
  AssignRole(live::LiveClient& client, platform::TaskScope& scope);

  void refresh(const shared::ItView& it, const live::ClientState& state);

  ui::Select& assignee() { return assignee_; }
  ui::Select& role() { return role_; }
  ui::Button& assign() { return assign_; }
  ui::Banner& replaced() { return replaced_; }
  ui::Banner& refused() { return refused_; }

 private:
  void update();
  platform::Task<void> send(nlohmann::json data);

  live::LiveClient& client_;
  platform::TaskScope& scope_;
  std::optional<shared::ItView> it_;
  live::ClientState state_;
  std::string assigneeValue_;
  std::string roleValue_;
  std::optional<std::string> lastId_;
  bool filling_ = false;

  ui::Select assignee_;
  ui::Select role_;
  ui::Banner replaced_;
  ui::Banner refused_;
  ui::Button assign_;
};

// "Spárovat zařízení": the code form, or the issued code's ticket.
class PairDevice : public Gtk::Box {
 public:
  PairDevice(PairingCodeIssuer& issuer, platform::TaskScope& scope);

  void refresh(const live::ClientState& state);

  ui::Button& issueButton() { return issue_; }
  ui::Button& anotherButton() { return another_; }
  const ui::Text& code() const { return code_; }
  const ui::Text& left() const { return left_; }
  ui::Banner& banner() { return banner_; }
  const Gtk::Image& qr() const { return qr_; }
  // The issued code's ticket, in the form's place while a code is issued.
  Gtk::Widget& ticket() { return ticket_; }

 private:
  PairingCodeIssuer& issuer_;
  platform::TaskScope& scope_;
  live::ClientState state_;
  std::optional<std::string> shownCode_;

  Gtk::Box form_;
  ui::Text intro_;
  ui::Banner failed_;
  ui::Button issue_;
  Gtk::Box ticket_;
  ui::Banner banner_;
  Gtk::Box valid_;
  Gtk::Image qr_;
  Gtk::Box codeColumn_;
  ui::Text codeHeading_;
  ui::Text code_;
  ui::Text left_;
  ui::Button another_;
  ui::PhoneWatch phone_;
  ui::MediaWatch portrait_;
};

class Operations : public Gtk::Box {
 public:
  Operations(platform::Executor& executor, live::LiveClient& client, const live::Pairing& pairing,
             PairingCodeIssuer& issuer);
  ~Operations() override;

  void refresh(const ItReads& reads, const live::ClientState& state);

  AssignRole& assignRole() { return assign_; }
  PairDevice& pairDevice() { return pair_; }
  // One box per listed device, in devicesInOrder.
  struct Row {
    std::string id;
    std::unique_ptr<Gtk::Box> box;
    std::unique_ptr<ui::Button> unassign;
    std::unique_ptr<ui::Button> revoke;
    std::unique_ptr<ui::Chip> state;
    // One pulse on the state chip when the device's state changed.
    std::unique_ptr<ui::Attention> pulse;
    // The words that change in place as the view moves on.
    ui::Text* role = nullptr;
    ui::Text* label = nullptr;
    ui::Text* last = nullptr;
    ui::Text* version = nullptr;
  };
  std::vector<Row>& rows() { return rows_; }
  ui::Button& pairDock() { return dock_; }
  ui::Sheet& pairSheet() { return sheet_; }

 private:
  void layout();
  void rebuildDevices();
  void ask(const std::string& deviceId, bool revoke);
  static void setChainChip(ui::Chip& chip, ChainState chain);
  // Scrolls the ticket into sight once a new code shows, by the least movement.
  void revealTicket();
  void revealTicketNow();
  // Where `scroller` must stand, from `value`, for the ticket as laid out now.
  std::optional<double> ticketTarget(Gtk::ScrolledWindow& scroller, double value);
  void scrollTo(Gtk::ScrolledWindow& scroller, double target);
  void scrollStep();

  platform::Executor& executor_;
  live::LiveClient& client_;
  PairingCodeIssuer& issuer_;
  std::string self_;
  std::unique_ptr<platform::TaskScope> scope_ = std::make_unique<platform::TaskScope>();
  std::optional<shared::ItView> it_;
  std::exception_ptr itError_;
  ChainCounts chain_;
  live::ClientState state_;

  Gtk::Box main_;  // the strip and the devices
  Gtk::FlowBox strip_;
  std::vector<std::unique_ptr<Gtk::Widget>> stripCells_;
  struct StripShows {
    std::vector<StripItem> items;
    ChainState chain = ChainState::None;
    friend bool operator==(const StripShows&, const StripShows&) = default;
  };
  std::optional<StripShows> stripShown_;  // none: no view, no strip
  std::vector<ui::Text*> stripValues_;    // one per item
  ui::Chip* stripChain_ = nullptr;
  Gtk::Box devicesHead_;
  ui::Text devicesTitle_;
  ui::Text devicesSummary_;
  Gtk::Box devices_;  // the list, its empty state, or the placeholder
  Gtk::Box columnHead_;
  Gtk::ScrolledWindow listScroller_;
  Gtk::Box list_;
  std::unique_ptr<Gtk::Widget> devicesState_;
  std::vector<Row> rows_;
  // Each device's state word as last drawn, so a redrawn row knows it changed.
  std::map<std::string, std::string> drawnStates_;
  struct Shown {
    bool phone = false;
    bool view = false;
    bool failed = false;
    std::vector<DeviceRow> rows;
    std::vector<bool> holds;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  std::optional<Shown> shown_;
  // Whether the shown rows can take `shown` by changing their words, which
  // keeps a button under a finger (or a screen reader) where it is.
  bool sameRows(const Shown& shown) const;
  void updateRows(const Shown& shown);

  Gtk::ScrolledWindow columnScroller_;
  Gtk::Box holder_;  // inside the scroller; gives column_ up to the phone's sheet
  Gtk::Box column_;  // the pairing column's content
  ui::Text assignHeading_;
  AssignRole assign_;
  ui::Text pairHeading_;
  ui::Banner notRunning_;
  ui::Text notRunningText_;
  PairDevice pair_;
  ui::Button unused_;
  ui::Sheet unusedSheet_;
  Gtk::Box unusedList_;
  std::vector<std::unique_ptr<Gtk::Widget>> unusedRows_;
  std::vector<std::string> unusedShown_;  // each unused code's "valid until"

  ui::Button dock_;
  ui::Sheet sheet_;
  Gtk::Box body_;  // main_ beside or over the column
  ui::PhoneWatch phone_;
  ui::MediaWatch portrait_;
  UseStatusContext context_;
  UseStatusNotice notice_;
  live::Subscription issued_;
  sigc::connection resize_;
  // The ticket revealed last ("{code}" while sending, "{code}:valid" once shown).
  std::optional<std::string> revealed_;
  bool revealPending_ = false;
  sigc::connection ticketAllocated_;
  platform::Executor::TimerId revealTimer_ = 0;
  platform::Executor::TimerId scrollTimer_ = 0;
  struct Scroll {
    Gtk::ScrolledWindow* scroller = nullptr;
    Glib::RefPtr<Gtk::Adjustment> adjustment;
    double from = 0;
    double to = 0;
    double landed = 0;
    std::int64_t startMs = 0;
  };
  Scroll scroll_;
};

}  // namespace velto::screens::it
