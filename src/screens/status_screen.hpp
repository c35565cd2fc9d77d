#pragma once

// `StatusScreen`: the frame around every screen of a paired device. The bar
// says who the device is, the screen's context, the notices, the send state
// and the connection light; below it the working surface holds the role's
// screen inside an error boundary, blocked while the device cannot store
// anything. A revoked device gets a page of its own instead. The live client
// decides every state; the frame only says it (screens/status_logic).

#include <glibmm/extraclassinit.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live/client.hpp"
#include "live/device.hpp"
#include "platform/executor.hpp"
#include "platform/lifetime.hpp"
#include "screens/status_logic.hpp"
#include "screens/status_report.hpp"
#include "ui/banner.hpp"
#include "ui/button.hpp"
#include "ui/dialog.hpp"
#include "ui/error_boundary.hpp"
#include "ui/icons.hpp"
#include "ui/layout.hpp"
#include "ui/overflow.hpp"
#include "ui/overlay.hpp"
#include "ui/sheet.hpp"
#include "ui/status_bar.hpp"
#include "ui/text.hpp"

namespace velto::screens {

struct FrameProps {
  live::Pairing pairing;
  live::ClientState state;
  std::function<void()> onUnpair;
  std::function<void()> onDismissRefusal;
  std::function<void()> onDismissUnstored;  // may be empty
};

// A column whose natural width stops at a limit, so wrapped text inside it
// breaks there instead of stretching across the window.
class CappedColumn : public Gtk::Box {
 public:
  // `maxPx` when given, else `maxEm` of the column's own font.
  CappedColumn(int spacing, std::optional<int> maxPx, double maxEm = 0);

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  std::optional<int> maxPx_;
  double maxEm_;
};

// The page's main content below the bar, named for screen readers by the
// device's role; it can be taken out of their reach while input is blocked.
class WorkingSurface : public Glib::ExtraClassInit, public Gtk::ScrolledWindow {
 public:
  WorkingSurface();

 private:
  ui::ScrollStop stop_{*this};
};

// Covers the working surface while the device cannot store anything.
class FrameBlocker : public Gtk::EventBox {
 public:
  FrameBlocker();

  void setText(const Glib::ustring& text);

  Gtk::Box& card() { return card_; }
  const ui::Icon& lock() const { return lock_; }
  const ui::Text& title() const { return title_; }
  const ui::Text& text() const { return text_; }

 private:
  CappedColumn card_;
  ui::Icon lock_;
  ui::Text title_;
  ui::Text text_;
};

// What a revoked device shows instead of everything else.
class RevokedPage : public Gtk::ScrolledWindow {
 public:
  RevokedPage(const live::Pairing& pairing, std::function<void()> onRepair);

  ui::Button& repair() { return repair_; }
  const ui::Text& title() const { return title_; }
  const ui::Text& text() const { return text_; }
  const Gtk::Label& was() const { return was_; }
  const Gtk::Label& version() const { return version_; }
  bool phone() const { return phone_.matches(); }

 private:
  void layoutFor(bool phone);

  Gtk::Box page_;
  CappedColumn column_;
  Gtk::Box sign_;
  ui::Icon ban_;
  ui::Text title_;
  ui::Text text_;
  ui::Button repair_;
  Gtk::Box foot_;
  Gtk::FlowBox footRow_;
  Gtk::Label was_;
  Gtk::Label version_;
  ui::PhoneWatch phone_;
  ui::ScrollStop stop_{*this};
};

// One notice in the notices sheet: a banner with its "Rozumím".
struct NoticeRow {
  explicit NoticeRow(NoticeKind kind);

  NoticeKind kind;
  ui::Banner banner;
  ui::Button dismiss;
};

// One line of the device sheet.
struct FactRow {
  ui::Text name;
  std::unique_ptr<Gtk::Label> value;
};

class StatusScreen : public Gtk::Box {
 public:
  // `screen` builds the working surface's content (the role's screen); it
  // runs inside an ui::ErrorBoundary.
  StatusScreen(platform::Executor& clock, FrameProps props, ui::ErrorBoundary::Builder screen);
  ~StatusScreen() override;

  // Every state the client publishes.
  void setState(const live::ClientState& state);
  // The boundary's "Načíst znovu": restart from start-up.
  void setOnReload(std::function<void()> onReload);
  // A debug device: the bar's hazard marking, `who` in place of who, and
  // tapping who opens the debug panel holding `picker` (not owned).
  void setDebug(const std::string& who, Gtk::Widget& picker);
  void setDebugWho(const std::string& who);
  void closeDebugPanel();

  // What the frame shows now.
  const live::ClientState& state() const { return state_; }
  const std::vector<ShellNotice>& notices() const { return notices_; }
  bool blocked() const { return blocked_; }
  bool revokedShown() const { return pages_.get_visible_child() == &revoked_; }

  ui::StatusBar& bar() { return bar_; }
  // The bar's "Rozumím", offered while the first notice can be dismissed.
  ui::Button& dismissButton() { return dismiss_; }
  WorkingSurface& surface() { return surface_; }
  StatusReport& report() { return report_; }
  ui::SuspendLayers& suspension() { return suspend_; }
  ui::ErrorBoundary& boundary() { return boundary_; }
  FrameBlocker& blocker() { return blocker_; }
  RevokedPage& revokedPage() { return revoked_; }

  ui::Sheet& noticesSheet() { return noticesSheet_; }
  std::vector<std::unique_ptr<NoticeRow>>& noticeRows() { return noticeRows_; }
  const ui::Text& noNotices() const { return noNotices_; }

  ui::Sheet& debugPanel() { return debugSheet_; }
  ui::Button& deviceDetailsButton() { return deviceDetails_; }
  ui::Sheet& deviceSheet() { return deviceSheet_; }
  const std::vector<std::unique_ptr<FactRow>>& factRows() const { return factRows_; }
  ui::Button& unpairButton() { return unpair_; }
  ui::Dialog& unpairDialog() { return unpairDialog_; }

 protected:
  void on_hierarchy_changed(Gtk::Widget* previous) override;

 private:
  void tick();
  void refresh();
  void showRevoked(bool revoked);
  void block(bool blocked);
  void refreshNotices(int64_t nowMs);
  void refreshFacts();
  void openNotices();
  void openDeviceSheet();
  void dismiss(NoticeKind kind);
  // Runs `fn` from the executor, and only while the frame lives: a person's
  // unpairing or reload may take the frame away, which must not happen
  // under the button that asked for it.
  void later(std::function<void()> fn);
  void loadStyle();
  void releaseFocusInside(Gtk::Widget& region);

  platform::Executor& clock_;
  FrameProps props_;
  live::ClientState state_;
  std::function<void()> onReload_;

  Gtk::Stack pages_;
  Gtk::Box frame_;
  ui::StatusBar bar_;
  Gtk::Overlay surfaceLayer_;
  WorkingSurface surface_;
  StatusReport report_;
  ui::SuspendLayers suspend_;
  ui::ErrorBoundary boundary_;
  FrameBlocker blocker_;
  RevokedPage revoked_;

  ui::Button dismiss_;
  std::optional<NoticeKind> barNotice_;
  ui::Sheet noticesSheet_;
  Gtk::Box noticeList_;
  std::vector<std::unique_ptr<NoticeRow>> noticeRows_;
  ui::Text noNotices_;

  ui::Sheet debugSheet_;
  Gtk::Box debugBody_;
  ui::Button deviceDetails_;
  ui::Sheet deviceSheet_;
  Gtk::Box deviceBody_;
  Gtk::Grid facts_;
  std::vector<std::unique_ptr<FactRow>> factRows_;
  ui::Button unpair_;
  ui::Dialog unpairDialog_;

  std::vector<ShellNotice> notices_;
  bool noticesShown_ = false;
  bool blocked_ = false;
  std::optional<Light> light_;
  std::optional<SendCounts> send_;
  std::optional<std::optional<std::string>> context_;
  // The boundary's reset key starts once the position moved from the one the
  // screen was first built at; before that a failed build is not retried.
  std::string builtAt_;
  bool keyed_ = false;

  Glib::RefPtr<Gtk::CssProvider> style_;
  int styleRootUnit_ = 0;
  sigc::connection media_;
  sigc::connection reported_;
  platform::Executor::TimerId timer_ = 0;
  platform::Lifetime lifetime_;
};

}  // namespace velto::screens
