#pragma once

// `Segmented` (choosing one value) and `Tabs` (switching content): groups of
// flush options where only the chosen one is in the Tab order and the arrow
// keys move the choice, wrapping around.

#include <glibmm/extraclassinit.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/signal.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/icons.hpp"
#include "ui/layout.hpp"
#include "ui/tokens.hpp"

namespace velto::ui {

// One option of a group: a flush button that reports itself checked (a
// radio option) or selected (a tab).
class GroupOption : public Glib::ExtraClassInit, public Gtk::Button {
 public:
  GroupOption(AtkRole role, AtkStateType chosenState);

  void setChosen(bool chosen);
  bool chosen() const { return chosen_; }

 private:
  AtkStateType chosenState_;
  bool chosen_ = false;
};

// A box that the kit can name and give a role and states. A class derived
// from it names the type "VeltoKitBox" itself (a virtual base is built by the
// most derived class).
class KitBox : public Glib::ExtraClassInit, public Gtk::Box {
 public:
  KitBox(Gtk::Orientation orientation, AtkRole role);
};

struct SegmentedOption {
  std::string value;
  Glib::ustring label;
  std::optional<Glyph> icon;
};

// A radio group named `label` ("Kdo posouvá", "Den"). The chosen option shows
// its own icon or else the Check glyph; an option without an icon shows none
// until chosen. A tap chooses; Right and Down choose the next option, Left and
// Up the previous one, wrapping, and focus it.
class Segmented : public KitBox {
 public:
  Segmented(const Glib::ustring& label, std::vector<SegmentedOption> options,
            const std::string& value);

  void setOptions(std::vector<SegmentedOption> options);
  void setValue(const std::string& value);
  const std::string& value() const { return value_; }
  void setLabel(const Glib::ustring& label);
  void setDisabled(bool disabled);
  // As wide as the container, the options sharing the width equally.
  void setBlock(bool block);

  // A choice by a person (tap or key); setValue does not emit it.
  sigc::signal<void(std::string)>& signalChanged() { return changed_; }
  std::vector<GroupOption*> optionButtons();

 protected:
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  struct Part {
    std::unique_ptr<GroupOption> button;
    std::unique_ptr<Gtk::Box> content;
    std::unique_ptr<Icon> icon;
    std::unique_ptr<Gtk::Label> label;
  };

  void refresh();
  void choose(std::size_t index, bool focus);
  int chosenIndex() const;

  std::vector<SegmentedOption> options_;
  std::vector<Part> parts_;
  std::string value_;
  bool disabled_ = false;
  sigc::signal<void(std::string)> changed_;
};

struct TabItem {
  TabItem(std::string id, Glib::ustring label, std::optional<Glyph> icon = std::nullopt)
      : id(std::move(id)), label(std::move(label)), icon(icon) {}

  std::string id;
  Glib::ustring label;
  // A bottom bar puts a word under an icon.
  std::optional<Glyph> icon;
  // A count, drawn while above 0 as a small round badge in `badgeTone`
  // (after the label; at the icon's corner in a bottom bar). The badge is not
  // read aloud: `spoken` says the count in the screen's own words.
  std::int64_t badge = 0;
  Tone badgeTone = Tone::Err;
  // Something on this tab needs attention: the CircleX glyph in the err
  // colour (in a bottom bar it takes the icon's place) and, in a top row,
  // `alertWords` beside it in the err colour, hidden from the eye while tabs
  // tighten but still read.
  bool alert = false;
  Glib::ustring alertWords;
  // What a screen reader hears for the tab; by default the label, followed
  // by the alert's words while alerting.
  Glib::ustring spoken;
};

enum class TabsPlacement { Top, Bottom };

// A tab list and one panel with the active tab's content. The panel names
// its tab and the tab its panel; the panel takes focus so a long one can be
// scrolled with the keys. In reading order the list comes first wherever it
// is drawn. Right and Left move (wrapping), Home and End go to the ends.
class Tabs : public KitBox {
 public:
  Tabs(const Glib::ustring& label, std::vector<TabItem> items, const std::string& value,
       TabsPlacement placement = TabsPlacement::Top);

  // Items with the same ids and icons as those shown only change their words,
  // badges and alerts in place, so the focused tab keeps its focus.
  void setItems(std::vector<TabItem> items);
  void setValue(const std::string& value);
  const std::string& value() const { return value_; }
  void setPlacement(TabsPlacement placement);
  // The active tab's content; the screen swaps it on a change.
  void setContent(Gtk::Widget& content);

  sigc::signal<void(std::string)>& signalChanged() { return changed_; }
  std::vector<GroupOption*> tabButtons();
  Gtk::EventBox& panel() { return panel_; }
  KitBox& list() { return list_; }
  // The parts of the tab at `index`, for a look at what it draws.
  const Gtk::Label& badgeOf(std::size_t index) const { return *parts_.at(index).badge; }
  const Icon& alertIconOf(std::size_t index) const { return *parts_.at(index).alertIcon; }
  const Gtk::Label& alertWordsOf(std::size_t index) const { return *parts_.at(index).alertWords; }
  const Icon* iconOf(std::size_t index) const { return parts_.at(index).icon.get(); }

 private:
  struct Part {
    std::unique_ptr<GroupOption> button;
    std::unique_ptr<Gtk::Box> content;
    std::unique_ptr<Icon> icon;
    std::unique_ptr<Gtk::Label> label;
    // The bottom bar's icon with the badge at its corner.
    std::unique_ptr<Gtk::Overlay> corner;
    std::unique_ptr<Gtk::Box> iconBox;
    std::unique_ptr<Gtk::Label> badge;
    std::unique_ptr<Icon> alertIcon;
    std::unique_ptr<Gtk::Label> alertWords;
  };

  bool onKey(GdkEventKey* event);
  bool drawBar(GroupOption& tab, const Cairo::RefPtr<Cairo::Context>& cr);
  bool drawPanelFocus(const Cairo::RefPtr<Cairo::Context>& cr);
  void layout();
  void refresh();
  // Draws an item's words, badge and alert on its tab.
  void decorate(std::size_t index);
  // The alert's words show in a top row while tabs do not tighten.
  void showAlertWords(std::size_t index);
  void choose(std::size_t index, bool focus);
  // Scrolls a row too wide so that the selected tab is in sight.
  void revealSelected();

  std::vector<TabItem> items_;
  std::vector<Part> parts_;
  std::string value_;
  TabsPlacement placement_;
  Gtk::ScrolledWindow scroller_;
  KitBox list_;
  Gtk::EventBox panel_;
  sigc::signal<void(std::string)> changed_;
  MediaWatch narrow_;
  // The selected tab is brought into sight once it has been laid out.
  bool reveal_ = true;
  int rowWidth_ = 0;
};

}  // namespace velto::ui
