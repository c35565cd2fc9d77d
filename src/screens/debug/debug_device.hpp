#pragma once

// `DebugDevice`: a debug device stands in for nobody, any function or any
// place. Whom it acts as is kept per device across restarts, set on the
// client (every request carries X-Act-As) and shown below the bar as that
// function's or place's own screen, made anew for every choice so nothing of
// one identity leaks into the next. `DebugPicker` is the panel "who" opens.

#include <gtkmm/box.h>
#include <gtkmm/flowbox.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live/client.hpp"
#include "live/device.hpp"
#include "live/live_read.hpp"
#include "live/store.hpp"
#include "platform/executor.hpp"
#include "platform/task.hpp"
#include "screens/debug/debug_logic.hpp"
#include "ui/button.hpp"
#include "ui/text.hpp"

namespace velto::screens::debug {

// "Jedná jako": nobody, each function, each place; the current one pressed.
class DebugPicker : public Gtk::Box {
 public:
  explicit DebugPicker(std::function<void(std::optional<std::string>)> onChange);

  void set(const ActingAs& acting, const std::vector<shared::Station>& places);

  // Every option in order: nobody, the functions, the places.
  std::vector<ui::Button*> options();
  const ui::Text& noPlaces() const { return noPlaces_; }

 private:
  void fill(Gtk::FlowBox& list, const std::vector<PickerOption>& options, const ActingAs& acting);

  std::function<void(std::optional<std::string>)> onChange_;
  ui::Text intro_;
  Gtk::FlowBox nobody_;
  ui::Text functionsHeading_;
  Gtk::FlowBox functions_;
  ui::Text placesHeading_;
  Gtk::FlowBox places_;
  ui::Text noPlaces_;
  std::vector<std::unique_ptr<ui::Button>> nobodyButtons_;
  std::vector<std::unique_ptr<ui::Button>> functionButtons_;
  std::vector<std::unique_ptr<ui::Button>> placeButtons_;
  std::optional<ActingAs> shown_;
  std::vector<shared::Station> shownPlaces_;
};

class DebugSurface;

class DebugDevice {
 public:
  // The screen of a role, given the pairing with its function and station
  // replaced by the acted ones.
  using RoleScreen = std::function<std::unique_ptr<Gtk::Widget>(const live::Pairing&)>;
  // The screen while acting as nobody.
  using NobodyScreen = std::function<std::unique_ptr<Gtk::Widget>()>;
  // Told whenever "who" changes.
  using OnWho = std::function<void(const std::string& who)>;

  DebugDevice(platform::Executor& executor, live::KV& store, live::LiveClient& client,
              live::Pairing pairing, RoleScreen role, NobodyScreen nobody);
  ~DebugDevice();
  DebugDevice(const DebugDevice&) = delete;
  DebugDevice& operator=(const DebugDevice&) = delete;

  const ActingAs& acting() const { return acting_; }
  std::string who() const { return debugWho(acting_); }
  void setOnWho(OnWho onWho);
  // Closes the panel after a choice.
  void setOnChosen(std::function<void()> onChosen);

  // Acts as `value` from now on (none: nobody), and keeps it for the next run.
  void choose(std::optional<std::string> value);

  DebugPicker& picker() { return picker_; }
  // The working surface below the bar; the frame's boundary owns it.
  std::unique_ptr<Gtk::Widget> makeSurface();

 private:
  friend class DebugSurface;
  platform::Task<void> readStored();
  platform::Task<void> keep(std::optional<std::string> value);
  void changed();
  std::unique_ptr<Gtk::Widget> screenFor() const;

  live::KV& store_;
  live::LiveClient& client_;
  live::Pairing pairing_;
  RoleScreen role_;
  NobodyScreen nobody_;
  ActingAs acting_;
  OnWho onWho_;
  std::function<void()> onChosen_;
  DebugPicker picker_;
  live::FlowRead flow_;
  live::Subscription flowSub_;
  live::Subscription stateSub_;
  DebugSurface* surface_ = nullptr;
  std::unique_ptr<platform::TaskScope> scope_ = std::make_unique<platform::TaskScope>();
};

// Below the bar: the loading bars, the read-only overview, or the acted
// role's screen.
class DebugSurface : public Gtk::Box {
 public:
  explicit DebugSurface(DebugDevice& device);
  ~DebugSurface() override;

  void rebuild();
  Gtk::Widget* screen() { return screen_.get(); }

 private:
  friend class DebugDevice;
  DebugDevice* device_;
  std::unique_ptr<Gtk::Widget> screen_;
};

}  // namespace velto::screens::debug
