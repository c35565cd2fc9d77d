/*
 * Runs two single-choice groups, Segmented and Tabs, each keeping its model entries (options_ or
 * items_) beside a parallel vector of per-entry widgets (parts_) and a string value_ that should
 * match one entry. refresh() turns value_ into each button's chosen state, CSS class, accessible
 * state and the single focusable button, so every setter ends by calling it. Clicks and arrow keys
 * both go through choose(), which stores the new value, refreshes, optionally moves focus and
 * emits the changed signal only when the value really differs. Setting entries that keep the same
 * identities updates the existing buttons in place; anything else tears them down and builds new
 * ones. Tabs also repacks itself when its placement changes, scrolls the selected tab into view,
 * and paints a bar on the selected tab.
 */
#include "ui/segmented.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>

#include <algorithm>

#include "ui/a11y.hpp"
#include "ui/draw.hpp"
#include "ui/focus.hpp"
#include "ui/tokens.hpp"

namespace velto::ui {

namespace {

// Handed to Glib::ExtraClassInit so it runs when the GType is set up, giving the class to
// a11y::install with GTK's button accessible type.
void optionClassInit(void* klass, void*) {
  a11y::install(klass, GTK_TYPE_BUTTON_ACCESSIBLE);
}

// The same hook for boxes, with GTK's container accessible type.
void boxClassInit(void* klass, void*) {
  a11y::install(klass, GTK_TYPE_CONTAINER_ACCESSIBLE);
}

// A modulo that never goes negative, so stepping past either end wraps: index -1 with count 4
// gives ((-1 % 4) + 4) % 4 = 3, and index 4 gives 0. The count must be above zero; both key
// handlers only call it once a focused button has been found.
std::size_t wrap(int index, std::size_t count) {
  const int n = static_cast<int>(count);
  return static_cast<std::size_t>(((index % n) + n) % n);
}

// A bar with two corners rounded: the top ones (`up`) or the bottom ones.
void bar(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r,
         bool up) {
  // A new sub-path keeps the shape from being joined to any earlier current point. Top corners:
  // start at bottom left, arc through the top-left and top-right corners, then down to bottom
  // right; otherwise the top edge is straight and the two lower corners are arcs.
  cr->begin_new_sub_path();
  if (up) {
    cr->move_to(x, y + h);
    cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cr->arc(x + w - r, y + r, r, 3 * M_PI / 2, 2 * M_PI);
    cr->line_to(x + w, y + h);
  } else {
    cr->move_to(x, y);
    cr->line_to(x + w, y);
    cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
    cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  }
  cr->close_path();
}

}  // namespace

// The accessible chosen state starts false so that it matches chosen_.
GroupOption::GroupOption(AtkRole role, AtkStateType chosenState)
    : Glib::ObjectBase("VeltoGroupOption"),
      Glib::ExtraClassInit(&optionClassInit),
      chosenState_(chosenState) {
  a11y::setRole(*this, role);
  a11y::setLeaf(*this, true);
  a11y::setState(*this, chosenState_, false);
}

// Keeps the flag that drawBar reads and the accessible state in step.
void GroupOption::setChosen(bool chosen) {
  chosen_ = chosen;
  a11y::setState(*this, chosenState_, chosen);
}

KitBox::KitBox(Gtk::Orientation orientation, AtkRole role)
    : Glib::ObjectBase("VeltoKitBox"), Glib::ExtraClassInit(&boxClassInit), Gtk::Box(orientation) {
  a11y::setRole(*this, role);
}

// ------------------------------------------------------------ Segmented ---

Segmented::Segmented(const Glib::ustring& label, std::vector<SegmentedOption> options,
                     const std::string& value)
    : Glib::ObjectBase("VeltoKitBox"),
      KitBox(Gtk::ORIENTATION_HORIZONTAL, ATK_ROLE_GROUPING),
      value_(value) {
  get_style_context()->add_class(css::SEGMENTED);
  set_halign(Gtk::ALIGN_START);
  setLabel(label);
  // value_ is already set by the initializer, so the refresh at the end of setOptions marks the
  // matching option.
  setOptions(std::move(options));
}

void Segmented::setLabel(const Glib::ustring& label) {
  a11y::setName(*this, label);
}

void Segmented::setOptions(std::vector<SegmentedOption> options) {
  // The same options under other words keep their buttons, and so the focus.
  const bool same = std::equal(
      options.begin(), options.end(), options_.begin(), options_.end(),
      [](const SegmentedOption& a, const SegmentedOption& b) { return a.value == b.value; });
  // The four-iterator std::equal also requires equal lengths: old [a, b] and new [a, b] with other
  // labels reuse the buttons; [b, a] or [a] rebuild them. parts_ lines up index for index with
  // options_, so parts_[i] is safe here.
  if (same) {
    for (std::size_t i = 0; i < options.size(); ++i) {
      Part& part = parts_[i];
      if (options[i].label != options_[i].label) {
        part.label->set_text(options[i].label);
        a11y::setName(*part.button, options[i].label);
      }
      part.icon->setGlyph(options[i].icon.value_or(Glyph::Check));
    }
    options_ = std::move(options);
    refresh();
    return;
  }
  // Buttons leave the box before clearing parts_ destroys them.
  for (Part& part : parts_) remove(*part.button);
  parts_.clear();
  options_ = std::move(options);
  for (std::size_t i = 0; i < options_.size(); ++i) {
    Part part;
    part.button = std::make_unique<GroupOption>(ATK_ROLE_RADIO_BUTTON, ATK_STATE_CHECKED);
    part.content = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, kit::segmented::GAP);
    part.icon = std::make_unique<Icon>(options_[i].icon.value_or(Glyph::Check));
    part.label = std::make_unique<Gtk::Label>(options_[i].label);
    // With no_show_all, show_all on the button leaves the icon hidden; refresh alone decides
    // whether it shows.
    part.icon->set_no_show_all(true);
    part.content->pack_start(*part.icon, Gtk::PACK_SHRINK);
    part.content->pack_start(*part.label, Gtk::PACK_SHRINK);
    part.content->set_halign(Gtk::ALIGN_CENTER);
    part.button->add(*part.content);
    part.button->get_style_context()->add_class(css::OPTION);
    a11y::setName(*part.button, options_[i].label);
    // The index is captured by value; it stays valid because the buttons are rebuilt whenever the
    // order of values changes.
    part.button->signal_clicked().connect([this, i] { choose(i, false); });
    pack_start(*part.button, Gtk::PACK_EXPAND_WIDGET);
    part.button->show_all();
    parts_.push_back(std::move(part));
  }
  refresh();
}

void Segmented::setValue(const std::string& value) {
  value_ = value;
  refresh();
}

void Segmented::setDisabled(bool disabled) {
  disabled_ = disabled;
  refresh();
}

void Segmented::setBlock(bool block) {
  set_homogeneous(block);
  set_hexpand(block);
  set_halign(block ? Gtk::ALIGN_FILL : Gtk::ALIGN_START);
}

std::vector<GroupOption*> Segmented::optionButtons() {
  std::vector<GroupOption*> out;
  for (Part& part : parts_) out.push_back(part.button.get());
  return out;
}

// The first option whose value equals value_, or -1 when none does (for instance an empty or
// unknown value).
int Segmented::chosenIndex() const {
  for (std::size_t i = 0; i < options_.size(); ++i) {
    if (options_[i].value == value_) return static_cast<int>(i);
  }
  return -1;
}

void Segmented::refresh() {
  const int chosen = chosenIndex();
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    Part& part = parts_[i];
    const bool isChosen = static_cast<int>(i) == chosen;
    part.button->setChosen(isChosen);
    if (isChosen) {
      part.button->get_style_context()->add_class(css::CHOSEN);
    } else {
      part.button->get_style_context()->remove_class(css::CHOSEN);
    }
    // An option without an icon got the Check glyph at build time, so it shows a check only while
    // chosen.
    part.icon->set_visible(options_[i].icon.has_value() || isChosen);
    // Only the chosen option (the first while none is) is in the Tab order.
    part.button->set_can_focus(static_cast<int>(i) == (chosen < 0 ? 0 : chosen));
    part.button->set_sensitive(!disabled_);
  }
}

void Segmented::choose(std::size_t index, bool focus) {
  // The refresh comes before grab_focus because it makes the new option focusable, and GTK does
  // not focus a widget that cannot take focus. Choosing the value already held still refreshes and
  // focuses but emits nothing.
  if (disabled_ || index >= options_.size()) return;
  const bool changed = options_[index].value != value_;
  value_ = options_[index].value;
  refresh();
  if (focus) parts_[index].button->grab_focus();
  if (changed) changed_.emit(value_);
}

// Example: three options with focus on index 2, Right gives wrap(3, 3) = 0. Handled keys return
// true so the base handler does not also move focus; anything else, or no focused option, falls
// through.
bool Segmented::on_key_press_event(GdkEventKey* event) {
  if (!parts_.empty() && !disabled_) {
    int current = -1;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      if (parts_[i].button->is_focus()) current = static_cast<int>(i);
    }
    if (current >= 0) {
      switch (event->keyval) {
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right:
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
          choose(wrap(current + 1, parts_.size()), true);
          return true;
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left:
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
          choose(wrap(current - 1, parts_.size()), true);
          return true;
        default:
          break;
      }
    }
  }
  return KitBox::on_key_press_event(event);
}

// ----------------------------------------------------------------- Tabs ---

Tabs::Tabs(const Glib::ustring& label, std::vector<TabItem> items, const std::string& value,
           TabsPlacement placement)
    : Glib::ObjectBase("VeltoKitBox"),
      KitBox(Gtk::ORIENTATION_VERTICAL, ATK_ROLE_PANEL),
      value_(value),
      placement_(placement),
      list_(Gtk::ORIENTATION_HORIZONTAL, ATK_ROLE_PAGE_TAB_LIST),
      narrow_(*this, TABS_NARROW_QUERY) {
  get_style_context()->add_class(css::TABS);
  a11y::setName(list_, label);
  scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  scroller_.set_propagate_natural_height(true);
  // Where there is room, the whole row shows.
  scroller_.set_propagate_natural_width(true);
  // A row too wide says it scrolls: its scrollbar stays in sight under the
  // tabs instead of showing only while the pointer moves over it. The tab the
  // keys move to is scrolled into view.
  scroller_.set_overlay_scrolling(false);
  // Moving keyboard focus between tabs scrolls the row through the scroller's horizontal
  // adjustment.
  list_.set_focus_hadjustment(scroller_.get_hadjustment());
  // Connected after the default handler, so the tab buttons already hold their new allocations
  // when revealSelected reads them.
  list_.signal_size_allocate().connect([this](Gtk::Allocation&) { revealSelected(); }, true);
  // A row that became narrower shows the selected tab again.
  scroller_.signal_size_allocate().connect(
      [this](Gtk::Allocation& a) {
        // Only a change of width re-arms the reveal, so other reallocations leave a scroll made by
        // the user alone.
        if (a.get_width() == rowWidth_) return;
        rowWidth_ = a.get_width();
        reveal_ = true;
        revealSelected();
      },
      true);
  // The panel draws no window of its own but can take focus, and its focus ring is painted after
  // its default drawing.
  panel_.set_visible_window(false);
  panel_.set_can_focus(true);
  panel_.get_style_context()->add_class(css::TAB_PANEL);
  a11y::setRole(panel_, ATK_ROLE_SCROLL_PANE);
  panel_.signal_draw().connect(sigc::mem_fun(*this, &Tabs::drawPanelFocus), true);
  // Connected before the default handler, so arrow, Home and End keys are taken before GTK's own
  // focus movement.
  list_.signal_key_press_event().connect(sigc::mem_fun(*this, &Tabs::onKey), false);
  // A change of the narrow query only changes whether alert words are visible, so every tab is
  // rechecked.
  narrow_.signalChanged().connect([this](bool) {
    for (std::size_t i = 0; i < parts_.size(); ++i) showAlertWords(i);
  });
  setItems(std::move(items));
  // setItems runs first so the buttons exist in list_ before layout packs the list and panel and
  // refreshes.
  layout();
}

void Tabs::layout() {
  // Everything is unpacked first so layout can run again after a placement change. On top the list
  // sits inside the scroller above the panel; at the bottom it is packed directly, homogeneous and
  // below the panel.
  for (Gtk::Widget* child : get_children()) remove(*child);
  if (scroller_.get_child()) scroller_.remove();
  auto listStyle = list_.get_style_context();
  listStyle->remove_class(css::TABLIST);
  listStyle->remove_class(css::TABLIST_BOTTOM);
  if (placement_ == TabsPlacement::Top) {
    listStyle->add_class(css::TABLIST);
    list_.set_spacing(kit::tabs::GAP);
    list_.set_homogeneous(false);
    scroller_.add(list_);
    pack_start(scroller_, Gtk::PACK_SHRINK);
    pack_start(panel_, Gtk::PACK_EXPAND_WIDGET);
    panel_.set_margin_top(kit::tabs::PANEL_GAP);
    scroller_.show_all();
  } else {
    listStyle->add_class(css::TABLIST_BOTTOM);
    list_.set_spacing(0);
    list_.set_homogeneous(true);
    pack_start(panel_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(list_, Gtk::PACK_SHRINK);
    panel_.set_margin_top(0);
    list_.show_all();
  }
  panel_.show();
  // The list is read first, wherever it is drawn.
  Gtk::Widget& listPart = placement_ == TabsPlacement::Top ? static_cast<Gtk::Widget&>(scroller_)
                                                           : static_cast<Gtk::Widget&>(list_);
  // The list part is whichever widget holds list_ in this placement, so reading order follows the
  // tabs and not the drawing order.
  a11y::setReadingOrder(*this, {&listPart, &panel_});
  refresh();
}

void Tabs::setPlacement(TabsPlacement placement) {
  if (placement == placement_) return;
  placement_ = placement;
  // The tabs are drawn anew for their place.
  for (Part& part : parts_) list_.remove(*part.button);
  // Emptying parts_ makes the same-check in setItems fail for any non-empty list, so every tab is
  // rebuilt with the structure for its new place.
  parts_.clear();
  setItems(items_);
  layout();
}

void Tabs::setItems(std::vector<TabItem> items) {
  // Icon presence counts because a tab's widget tree depends on whether it has an icon; parts_
  // must also match in count, which is false right after setPlacement clears it.
  const bool same =
      items.size() == items_.size() && parts_.size() == items_.size() &&
      std::equal(items.begin(), items.end(), items_.begin(), [](const auto& a, const auto& b) {
        return a.id == b.id && a.icon.has_value() == b.icon.has_value();
      });
  // items_ is replaced before decorating, since decorate reads from items_.
  items_ = std::move(items);
  if (same) {
    for (std::size_t i = 0; i < parts_.size(); ++i) decorate(i);
    refresh();
    return;
  }
  for (Part& part : parts_) list_.remove(*part.button);
  parts_.clear();
  const bool bottom = placement_ == TabsPlacement::Bottom;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    Part part;
    part.button = std::make_unique<GroupOption>(ATK_ROLE_PAGE_TAB, ATK_STATE_SELECTED);
    part.content = std::make_unique<Gtk::Box>(
        bottom ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL, kit::segmented::GAP / 4);
    part.label = std::make_unique<Gtk::Label>(items_[i].label);
    part.badge = std::make_unique<Gtk::Label>();
    part.badge->get_style_context()->add_class(css::TAB_BADGE);
    part.badge->set_valign(Gtk::ALIGN_CENTER);
    part.badge->set_no_show_all(true);
    part.alertIcon = std::make_unique<Icon>(Glyph::CircleX);
    part.alertIcon->get_style_context()->add_class(css::TAB_ALERT);
    part.alertIcon->set_no_show_all(true);
    part.alertWords = std::make_unique<Gtk::Label>();
    part.alertWords->get_style_context()->add_class(css::TAB_ALERT);
    part.alertWords->set_no_show_all(true);
    if (items_[i].icon) {
      part.icon = std::make_unique<Icon>(*items_[i].icon);
      part.icon->setTextScale(bottom ? 2 : kit::icon::TEXT_SCALE);
    }
    // A bottom tab with an icon never packs alertIcon or alertWords; decorate keeps alertIcon
    // hidden there, and the icon itself shows the alert.
    if (bottom && part.icon) {
      // The badge sits on the icon's upper right corner.
      part.iconBox = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
      part.iconBox->set_center_widget(*part.icon);
      part.icon->set_margin_start(kit::tabs::BADGE_ROOM);
      part.icon->set_margin_end(kit::tabs::BADGE_ROOM);
      part.corner = std::make_unique<Gtk::Overlay>();
      part.corner->add(*part.iconBox);
      part.badge->set_halign(Gtk::ALIGN_END);
      part.badge->set_valign(Gtk::ALIGN_START);
      part.corner->add_overlay(*part.badge);
      part.corner->set_halign(Gtk::ALIGN_CENTER);
      part.content->pack_start(*part.corner, Gtk::PACK_SHRINK);
      part.content->pack_start(*part.label, Gtk::PACK_SHRINK);
    } else {
      if (part.icon) part.content->pack_start(*part.icon, Gtk::PACK_SHRINK);
      part.content->pack_start(*part.label, Gtk::PACK_SHRINK);
      part.content->pack_start(*part.alertIcon, Gtk::PACK_SHRINK);
      part.content->pack_start(*part.alertWords, Gtk::PACK_SHRINK);
      part.content->pack_start(*part.badge, Gtk::PACK_SHRINK);
      // Apart from the label, like the icon is.
      part.alertIcon->set_margin_start(kit::segmented::GAP);
      part.badge->set_margin_start(kit::segmented::GAP);
    }
    part.content->set_halign(Gtk::ALIGN_CENTER);
    part.content->set_valign(Gtk::ALIGN_CENTER);
    part.button->add(*part.content);
    auto style = part.button->get_style_context();
    style->add_class(css::TAB);
    if (bottom) style->add_class(css::TAB_BOTTOM);
    a11y::relate(*part.button, ATK_RELATION_CONTROLLER_FOR, panel_);
    // A raw pointer for the draw handler: moving the unique_ptr into parts_ leaves the button
    // object where it is.
    GroupOption* button = part.button.get();
    part.button->signal_clicked().connect([this, i] { choose(i, false); });
    part.button->signal_draw().connect(
        [this, button](const Cairo::RefPtr<Cairo::Context>& cr) { return drawBar(*button, cr); },
        true);
    list_.pack_start(*part.button, bottom ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
    part.button->show_all();
    parts_.push_back(std::move(part));
    // decorate runs after push_back because it returns early for an index not yet in parts_.
    decorate(i);
  }
  refresh();
}

void Tabs::showAlertWords(std::size_t index) {
  // Alert words show only on a top row that is alerting with non-empty words while the narrow
  // query does not match.
  if (index >= parts_.size() || index >= items_.size()) return;
  const TabItem& item = items_[index];
  parts_[index].alertWords->set_visible(item.alert && !item.alertWords.empty() &&
                                        placement_ == TabsPlacement::Top && !narrow_.matches());
}

void Tabs::decorate(std::size_t index) {
  if (index >= parts_.size() || index >= items_.size()) return;
  const TabItem& item = items_[index];
  Part& part = parts_[index];
  const bool bottom = placement_ == TabsPlacement::Bottom;
  part.label->set_text(item.label);
  if (part.icon) {
    // A bottom cell says its alert by its icon alone.
    const bool iconAlerts = bottom && item.alert;
    // part.icon exists only when the item has an icon, and the same-check keeps that true on
    // reuse, so the CircleX fallback is only the alert glyph.
    part.icon->setGlyph(iconAlerts ? Glyph::CircleX : item.icon.value_or(Glyph::CircleX));
    toggleClass(*part.icon, css::TAB_ALERT, iconAlerts);
  }
  part.alertIcon->set_visible(item.alert && (!bottom || !part.icon));
  part.alertWords->set_text(item.alertWords);
  showAlertWords(index);
  // The count text is set even at zero but shown only above zero; of the tone classes, only the
  // one matching badgeTone is kept, e.g. badge 3 with Tone::Warn keeps only the Warn class.
  part.badge->set_text(std::to_string(item.badge));
  part.badge->set_visible(item.badge > 0);
  for (Tone t : {Tone::Ok, Tone::Warn, Tone::Err, Tone::Info, Tone::Mute}) {
    toggleClass(*part.badge, toneClass(t), item.badge > 0 && t == item.badgeTone);
  }
  // With no spoken text, a label "Inbox" alerting with "2 failed" is read as "Inbox, 2 failed".
  Glib::ustring name = item.spoken;
  if (name.empty()) {
    name = item.label;
    if (item.alert && !item.alertWords.empty()) name += ", " + item.alertWords;
  }
  a11y::setName(*part.button, name);
}

void Tabs::setValue(const std::string& value) {
  value_ = value;
  refresh();
}

void Tabs::revealSelected() {
  // The reveal stays pending while the selected tab's width is still 1 or less; clamp_page then
  // scrolls just enough to bring the tab's x range into view and clears the flag.
  if (!reveal_ || placement_ != TabsPlacement::Top) return;
  for (std::size_t i = 0; i < items_.size() && i < parts_.size(); ++i) {
    if (items_[i].id != value_) continue;
    const Gtk::Allocation a = parts_[i].button->get_allocation();
    if (a.get_width() <= 1) return;  // not laid out yet
    scroller_.get_hadjustment()->clamp_page(a.get_x(), a.get_x() + a.get_width());
    reveal_ = false;
  }
}

void Tabs::setContent(Gtk::Widget& content) {
  // The old content is removed before the new one is added, since the event box holds a single
  // child.
  if (panel_.get_child()) panel_.remove();
  panel_.add(content);
  content.show();
}

std::vector<GroupOption*> Tabs::tabButtons() {
  std::vector<GroupOption*> out;
  for (Part& part : parts_) out.push_back(part.button.get());
  return out;
}

void Tabs::refresh() {
  // Unlike Segmented, the last matching id wins; -1 when none matches.
  int selected = -1;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].id == value_) selected = static_cast<int>(i);
  }
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    GroupOption& button = *parts_[i].button;
    const bool isSelected = static_cast<int>(i) == selected;
    button.setChosen(isSelected);
    if (isSelected) {
      button.get_style_context()->add_class(css::SELECTED);
      // The panel is named by the tab it shows.
      a11y::relate(panel_, ATK_RELATION_LABELLED_BY, button);
      a11y::setName(panel_, items_[i].label);
    } else {
      button.get_style_context()->remove_class(css::SELECTED);
      a11y::unrelate(panel_, ATK_RELATION_LABELLED_BY, button);
    }
    button.set_can_focus(static_cast<int>(i) == (selected < 0 ? 0 : selected));
    // Redraws so drawBar adds or drops the bar for the new state.
    button.queue_draw();
  }
  // Every refresh re-arms the reveal so a new selection is scrolled into sight once laid out.
  reveal_ = true;
  revealSelected();
}

void Tabs::choose(std::size_t index, bool focus) {
  // parts_ and items_ have the same length once setItems has run, so parts_[index] below is in
  // range.
  if (index >= items_.size()) return;
  const bool changed = items_[index].id != value_;
  value_ = items_[index].id;
  refresh();
  if (focus) parts_[index].button->grab_focus();
  if (changed) changed_.emit(value_);
}

bool Tabs::onKey(GdkEventKey* event) {
  int current = -1;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    if (parts_[i].button->is_focus()) current = static_cast<int>(i);
  }
  // False lets keys go on to GTK when no tab has focus; End uses size - 1, safe because a focused
  // tab means parts_ is non-empty.
  if (current < 0) return false;
  switch (event->keyval) {
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      choose(wrap(current + 1, parts_.size()), true);
      return true;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      choose(wrap(current - 1, parts_.size()), true);
      return true;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      choose(0, true);
      return true;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      choose(parts_.size() - 1, true);
      return true;
    default:
      return false;
  }
}

// The selected tab's bar: under it on top, inset from either side with its
// top corners rounded; along its top edge at the bottom of the screen.
bool Tabs::drawBar(GroupOption& tab, const Cairo::RefPtr<Cairo::Context>& cr) {
  // Connected after the button's own drawing, so the bar lies on top; returning false leaves other
  // handlers free to draw. The bar width is clamped at 0 when the tab is narrower than twice the
  // inset, and on top it sits at y = height - BAR.
  if (!tab.chosen()) return false;
  const double w = tab.get_allocated_width();
  const double h = tab.get_allocated_height();
  const double inset = kit::tabs::BAR_INSET;
  const bool top = placement_ == TabsPlacement::Top;
  bar(cr, inset, top ? h - kit::tabs::BAR : 0, std::max(0.0, w - 2 * inset), kit::tabs::BAR,
      kit::tabs::BAR_RADIUS, top);
  setSource(cr, color::BLUE);
  cr->fill();
  return false;
}

bool Tabs::drawPanelFocus(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Only keyboard-visible focus draws the ring, so a click on the panel leaves it plain.
  if (panel_.has_visible_focus()) drawFocusRing(panel_, cr);
  return false;
}

}  // namespace velto::ui
