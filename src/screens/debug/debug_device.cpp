/*
 * Lets a debug device switch whom it acts as, and shows the screen that goes with that choice.
 * DebugDevice first reads the stored act-as value through its task scope. After that, each press
 * on a DebugPicker button reaches choose() through onChange. choose() updates acting_, the
 * client's act-as and the store, then calls changed(), which redraws the picker from the flow
 * read's places and reports who(). DebugSurface and DebugDevice point at each other: the surface
 * registers itself when built, the device calls rebuild() when the identity changes, and whichever
 * is destroyed first clears the other's pointer.
 */
#include "screens/debug/debug_device.hpp"

#include <utility>

#include "live/act_as.hpp"
#include "platform/cancel.hpp"
#include "ui/a11y.hpp"
#include "ui/icons.hpp"
#include "ui/loading.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::debug {

namespace {

// Used as each option button's width request in fill, which is what makes a column at least this
// wide.
constexpr int OPTION_MIN_PX = 220;
// Enough columns for the widest panel a window gives the picker.
constexpr int MOST_COLUMNS = 6;

// As many columns of at least 220 px as the panel's width holds, sharing the
// row; a narrower panel (a phone's) takes fewer, down to one.
void setupList(Gtk::FlowBox& list) {
  // The cells are never selected; the current option is shown by the button's pressed state and
  // check icon instead.
  list.set_selection_mode(Gtk::SELECTION_NONE);
  // All cells get the same width, so the columns line up across rows.
  list.set_homogeneous(true);
  list.set_min_children_per_line(1);
  list.set_max_children_per_line(MOST_COLUMNS);
  list.set_column_spacing(ui::space::S_2);
  list.set_row_spacing(ui::space::S_2);
}

// Shared by the intro text and the no-places note: small, wrapping, left-aligned.
void smallText(ui::Text& text, ui::TextTone tone) {
  text.setSize(ui::TextSize::Sm);
  text.setTone(tone);
  text.set_line_wrap(true);
  text.set_xalign(0);
}

}  // namespace

// ------------------------------------------------------------- DebugPicker ---

DebugPicker::DebugPicker(std::function<void(std::optional<std::string>)> onChange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      onChange_(std::move(onChange)),
      intro_(PICKER_TEXT),
      functionsHeading_(FUNCTIONS_HEADING, ui::TextVariant::Label),
      placesHeading_(PLACES_HEADING, ui::TextVariant::Label),
      noPlaces_(NO_PLACES) {
  ui::a11y::setName(*this, PICKER_NAME);
  ui::a11y::setRole(*this, ATK_ROLE_PANEL);
  smallText(intro_, ui::TextTone::Ink2);
  functionsHeading_.setTone(ui::TextTone::Ink2);
  functionsHeading_.set_xalign(0);
  placesHeading_.setTone(ui::TextTone::Ink2);
  placesHeading_.set_xalign(0);
  smallText(noPlaces_, ui::TextTone::Ink3);
  // All three lists get the same column rules, so nobody, functions and places align alike.
  for (Gtk::FlowBox* list : {&nobody_, &functions_, &places_}) setupList(*list);
  pack_start(intro_, Gtk::PACK_SHRINK);
  pack_start(nobody_, Gtk::PACK_SHRINK);
  pack_start(functionsHeading_, Gtk::PACK_SHRINK);
  pack_start(functions_, Gtk::PACK_SHRINK);
  pack_start(placesHeading_, Gtk::PACK_SHRINK);
  pack_start(places_, Gtk::PACK_SHRINK);
  pack_start(noPlaces_, Gtk::PACK_SHRINK);
  // show_all runs before the first fill, so each button made later shows itself in fill. The set
  // below always draws, because shown_ starts empty. It draws a default ActingAs (not read), which
  // gives disabled buttons and hides the empty places list.
  show_all();
  set({}, {});
}

void DebugPicker::fill(Gtk::FlowBox& list, const std::vector<PickerOption>& options,
                       const ActingAs& acting) {
  // The button vector is chosen by the list's address; any list other than nobody_ or functions_
  // uses placeButtons_.
  std::vector<std::unique_ptr<ui::Button>>& buttons =
      &list == &nobody_ ? nobodyButtons_
                        : (&list == &functions_ ? functionButtons_ : placeButtons_);
  // Removing a button takes its cell with it.
  for (auto& button : buttons) list.remove(*button);
  // The buttons are destroyed only after leaving the list, so the list never holds a dead widget.
  buttons.clear();
  for (const auto& option : options) {
    auto button = std::make_unique<ui::Button>(option.label, ui::ButtonVariant::Quiet);
    button->setBlock(true);
    // Nothing is pressed before the stored value is read. After that, the nobody option (value
    // none) is pressed while acting as nobody.
    const bool current = acting.read && acting.value == option.value;
    button->setPressed(current);
    button->setIcon(current ? std::optional<ui::Glyph>(ui::Glyph::Check) : std::nullopt);
    // Every option stays disabled until readStored has finished, matching choose(), which ignores
    // choices before then.
    button->setDisabled(!acting.read);
    button->set_size_request(OPTION_MIN_PX, -1);
    // The lambda gets its own copy of the value, independent of the options vector, which is gone
    // once fill returns.
    const auto value = option.value;
    button->signalPress().connect([this, value] { onChange_(value); });
    list.add(*button);
    // The cell only places the button: the button takes the focus itself.
    if (auto* cell = button->get_parent()) cell->set_can_focus(false);
    button->show();
    // The vector owns the button; the list only holds it for display.
    buttons.push_back(std::move(button));
  }
}

void DebugPicker::set(const ActingAs& acting, const std::vector<shared::Station>& places) {
  // Skips rebuilding every button when both the identity and the places equal what was last drawn.
  if (shown_ == acting && shownPlaces_ == places) return;
  shown_ = acting;
  shownPlaces_ = places;
  fill(nobody_, {{std::nullopt, NOBODY_LABEL}}, acting);
  fill(functions_, functionOptions(), acting);
  fill(places_, placeOptions(places), acting);
  // With no places, the note replaces the empty list.
  places_.set_visible(!places.empty());
  noPlaces_.set_visible(places.empty());
}

std::vector<ui::Button*> DebugPicker::options() {
  std::vector<ui::Button*> all;
  for (auto* list : {&nobodyButtons_, &functionButtons_, &placeButtons_}) {
    for (auto& button : *list) all.push_back(button.get());
  }
  return all;
}

// ------------------------------------------------------------- DebugDevice ---

DebugDevice::DebugDevice(platform::Executor& executor, live::KV& store, live::LiveClient& client,
                         live::Pairing pairing, RoleScreen role, NobodyScreen nobody)
    : store_(store),
      client_(client),
      pairing_(std::move(pairing)),
      role_(std::move(role)),
      nobody_(std::move(nobody)),
      picker_([this](std::optional<std::string> value) { choose(std::move(value)); }),
      flow_(executor, client, client.state().position) {
  // Any change in the flow read redraws the picker's places and re-reports who().
  flowSub_ = flow_.subscribe([this] { changed(); });
  // Keeps the flow read at the client's current position.
  stateSub_ = client_.subscribe(
      [this](const live::ClientState& state) { flow_.setPosition(state.position); });
  scope_->spawn(readStored());
}

// The task scope is dropped first, while the store, client and surface its tasks use still exist.
// A surface that outlives the device is then told to forget it.
DebugDevice::~DebugDevice() {
  scope_.reset();
  if (surface_) surface_->device_ = nullptr;
}

platform::Task<void> DebugDevice::readStored() {
  std::optional<std::string> value;
  try {
    auto stored = co_await store_.get(live::actAsKey(pairing_));
    // A stored value that is missing or not a string means nobody.
    if (stored && stored->is_string()) value = stored->get<std::string>();
  } catch (const platform::Cancelled&) {
    // Cancellation is passed on, so a cancelled read never marks the value as read.
    throw;
  } catch (...) {
    // A store that cannot be read starts as nobody: reading only.
  }
  // read becomes true even after a failed read, which enables the picker.
  acting_ = {true, value};
  client_.setActAs(value);
  changed();
  // Replaces the loading screen with the screen for the value just read.
  if (surface_) surface_->rebuild();
}

void DebugDevice::choose(std::optional<std::string> value) {
  if (!acting_.read) return;
  // An empty string is treated as nobody, so it is never stored or sent as an identity.
  if (value && value->empty()) value.reset();
  const bool same = acting_.value == value;
  acting_.value = value;
  client_.setActAs(value);
  // The choice applies at once; storing it runs in the background.
  scope_->spawn(keep(value));
  changed();
  // Choosing the current identity again keeps the same screen, but onChosen still runs.
  if (!same && surface_) surface_->rebuild();
  if (onChosen_) onChosen_();
}

platform::Task<void> DebugDevice::keep(std::optional<std::string> value) {
  try {
    if (value) {
      co_await store_.set(live::actAsKey(pairing_), *value);
    } else {
      // Nobody is kept by deleting the key, which readStored then reads as nobody.
      co_await store_.del(live::actAsKey(pairing_));
    }
  } catch (const platform::Cancelled&) {
    throw;
  } catch (...) {
    // The choice applies now; it is only not kept across a restart.
  }
}

void DebugDevice::setOnWho(OnWho onWho) {
  onWho_ = std::move(onWho);
  // The new callback hears the current "who" at once, without waiting for a change.
  if (onWho_) onWho_(who());
}

void DebugDevice::setOnChosen(std::function<void()> onChosen) {
  onChosen_ = std::move(onChosen);
}

void DebugDevice::changed() {
  picker_.set(acting_, live::placesOf(flow_.view().get()));
  if (onWho_) onWho_(who());
}

std::unique_ptr<Gtk::Widget> DebugDevice::makeSurface() {
  return std::make_unique<DebugSurface>(*this);
}

std::unique_ptr<Gtk::Widget> DebugDevice::screenFor() const {
  // Before the stored value is read, the surface shows a loading placeholder.
  if (!acting_.read) return std::make_unique<ui::Loading>(4);
  if (!acting_.value) return nobody_();
  const ActedRole acted = actedRole(*acting_.value);
  live::Pairing pairing = pairing_;
  // A place gets an empty function and its station. A value that fails to parse also gets an empty
  // function, with no station.
  pairing.function = acted.function.value_or("");
  pairing.station = acted.station;
  return role_(pairing);
}

// ------------------------------------------------------------ DebugSurface ---

DebugSurface::DebugSurface(DebugDevice& device)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), device_(&device) {
  set_vexpand(true);
  // Registers with the device, so choose() and readStored() can rebuild this surface.
  device.surface_ = this;
  rebuild();
}

DebugSurface::~DebugSurface() {
  if (device_) device_->surface_ = nullptr;
}

void DebugSurface::rebuild() {
  if (screen_) remove(*screen_);
  // The old screen goes first, so nothing of one identity meets the next.
  screen_.reset();
  // Once the device is gone, the surface stays empty.
  if (!device_) return;
  screen_ = device_->screenFor();
  // A factory that returns nothing leaves the surface empty.
  if (!screen_) return;
  pack_start(*screen_, Gtk::PACK_EXPAND_WIDGET);
  screen_->show();
}

}  // namespace velto::screens::debug
