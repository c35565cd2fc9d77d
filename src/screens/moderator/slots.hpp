#pragma once

// The moderator's two zones: "Na ploše" (who is on the floor, how the judging
// stands, the panel's places) and "Na řadě" (who goes next and why they
// wait). A zone keeps its widgets while its layout stays: starts and parts
// that come and go are shown and hidden in the widgets it has (more are made
// the first time more starts show), so an event redraws words instead of
// building the zone anew; the buttons the screen owns (the call button, the
// panels button) are handed in and only placed here.

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/executor.hpp"
#include "screens/moderator/moderator_screen_logic.hpp"
#include "shared/live/protocol.hpp"
#include "ui/attention.hpp"
#include "ui/bib.hpp"
#include "ui/button.hpp"
#include "ui/chip.hpp"
#include "ui/icons.hpp"
#include "ui/overflow.hpp"
#include "ui/text.hpp"

namespace velto::screens::moderator {

// The glyph of a Lucide file name the logic names; Circle-less names fall
// back to the info clock.
ui::Glyph glyphOf(std::string_view name);

// The widgets of one drawing, owned in one place and let go together, the
// newest first, so no child outlives the box it sits in.
class Parts {
 public:
  Parts() = default;
  ~Parts() { clear(); }
  Parts(const Parts&) = delete;
  Parts& operator=(const Parts&) = delete;

  template <class T, class... A>
  T& make(A&&... args) {
    auto part = std::make_unique<T>(std::forward<A>(args)...);
    T& out = *part;
    items_.push_back(std::move(part));
    return out;
  }
  void clear() {
    while (!items_.empty()) items_.pop_back();
  }

 private:
  std::vector<std::unique_ptr<Gtk::Widget>> items_;
};

// Takes a widget the screen owns out of whatever drawing holds it now.
void detach(Gtk::Widget& widget);

// A zone's scrolling body: what outgrows the zone scrolls inside it, its end
// fades while more lies below, and while it overflows it is a named region
// and a Tab stop.
class SlotScroll : public Gtk::ScrolledWindow {
 public:
  SlotScroll(const Glib::ustring& name, const ui::Rgba& face);
  ~SlotScroll() override;
  bool overflowing() const { return watch_.overflows(); }
  // The name it goes by while it overflows.
  void setName(const Glib::ustring& name);
  // The face the end fades into.
  void setFace(const ui::Rgba& face) { fade_.setFace(face); }

 private:
  void follow();

  Glib::ustring name_;
  ui::OverflowWatch watch_;
  ui::EndFade fade_;
  sigc::connection changed_;
};

// A chip in the look the logic names, shared with the category list.
ui::Chip& plainChip(Parts& parts, const ChipLook& look);

enum class HeadSize { Xl, Lg, Md };
struct HeadLook {
  HeadSize size = HeadSize::Md;
  bool live = false;
  bool muted = false;
  bool compact = false;
  bool phone = false;
  std::optional<std::string> line;  // none: the category and panel; "": no line
};

// A start's bib beside its title, team and line, set again in place.
class StartHead : public Gtk::Box {
 public:
  StartHead();
  void set(const shared::FlowEntry& e, const shared::FlowView& view, const HeadLook& look);
  ui::Bib& bib() { return bib_; }

 private:
  ui::Bib bib_;
  Gtk::Box column_;
  ui::Text title_;
  ui::Text team_;
  ui::Text line_;
};

struct ZoneOptions {
  bool compact = false;
  bool phone = false;
  bool portrait = false;
  friend bool operator==(const ZoneOptions&, const ZoneOptions&) = default;
};

// What a zone shows of a view, whole: equal drawings show the same.
struct FloorDrawing;
struct NextDrawing;
// The widgets a zone's shape is built of, kept to be set again.
struct FloorPieces;
struct NextPieces;
struct NextLane;

// "Na ploše".
class FloorZone : public Gtk::Box {
 public:
  explicit FloorZone(platform::Executor& clock);
  ~FloorZone() override;

  // `panels`: the panels button, placed in the head of the panel block
  // (none on a phone, whose panels button lives in "Další akce").
  void show(const shared::FlowView& view, const ZoneOptions& options, ui::Button* panels);
  // Lets go of the handed-in button, before its owner goes.
  void release();
  const ui::Attention& glow() const { return glow_; }
  SlotScroll* body();
  // The zone's face: live while a start is judged, ok once it is.
  const ui::Rgba& face() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void build(const ZoneOptions& options, ui::Button* panels);
  void fill(const shared::FlowView& view, const ZoneOptions& options);

  platform::Executor& clock_;
  ui::Attention glow_;
  std::unique_ptr<ui::Attention> pop_;
  const ui::Bib* popOn_ = nullptr;
  std::optional<std::set<std::string>> shownFloor_;
  std::unique_ptr<FloorDrawing> drawn_;
  ui::Button* panels_ = nullptr;
  Parts parts_;
  std::unique_ptr<FloorPieces> pieces_;
  ZoneDot dot_ = ZoneDot::None;
};

// "Na řadě". The lanes' switch buttons are made here, one per lane that
// opens a category while exactly two lanes wait, and pressed through
// `onLaneSwitch` with the lane's panel.
class NextZone : public Gtk::Box {
 public:
  NextZone();
  ~NextZone() override;

  void show(const shared::FlowView& view, const ZoneOptions& options, Gtk::Widget* call);
  // Lets go of the handed-in call button, before its owner goes.
  void release();
  void setOnLaneSwitch(std::function<void(const std::string&)> onLaneSwitch) {
    onLaneSwitch_ = std::move(onLaneSwitch);
  }
  // By panel.
  const std::map<std::string, ui::Button*>& laneSwitches() const { return switches_; }
  SlotScroll* body();

 private:
  void build(const shared::FlowView& view, const ZoneOptions& options, Gtk::Widget* call);
  void fill(const shared::FlowView& view, const ZoneOptions& options);
  // The widgets of the i-th lane of two, made the first time so many show.
  NextLane makeLane(const ZoneOptions& options, std::size_t i);

  Gtk::Widget* call_ = nullptr;
  std::function<void(const std::string&)> onLaneSwitch_;
  std::map<std::string, ui::Button*> switches_;
  std::unique_ptr<NextDrawing> drawn_;
  Parts parts_;
  std::unique_ptr<NextPieces> pieces_;
};

}  // namespace velto::screens::moderator
