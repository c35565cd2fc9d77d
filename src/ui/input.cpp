/*
 * Builds the form's fields. FieldFrame stacks a label, an optional hint, one control and an error
 * line in a vertical box, and each of its setters ends in describe(), which copies the name, hint
 * and error onto the control's accessibility data and marks it invalid. Input places an entry
 * either as a plain well or as a cell whose error is laid over its bottom edge. Select fills a
 * list store behind a combo and emits changed_ only for choices the person makes: quiet_ is raised
 * around every change the code makes itself.
 */
#include "ui/input.hpp"
#include "ui/draw.hpp"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <cmath>

#include "ui/a11y.hpp"
#include "ui/focus.hpp"
#include "ui/fonts.hpp"

namespace velto::ui {

namespace {

// Handed to ExtraClassInit so the class is given GTK's entry accessible type through
// a11y::install.
void entryClassInit(void* klass, void*) {
  a11y::install(klass, GTK_TYPE_ENTRY_ACCESSIBLE);
}

void comboClassInit(void* klass, void*) {
  a11y::install(klass, GTK_TYPE_COMBO_BOX_ACCESSIBLE);
}

}  // namespace

InputEntry::InputEntry()
    : Glib::ObjectBase("VeltoInputEntry"), Glib::ExtraClassInit(&entryClassInit) {
  // GTK draws no ring on an entry: the style sheet's ring goes round the
  // well while the keyboard holds the focus.
  signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) {
        // has_visible_focus is true only while the focus is shown, as after keyboard navigation;
        // the handler runs after the entry's own drawing, so the ring lands on top.
        if (has_visible_focus()) drawFocusRing(*this, cr);
        // Returning false lets the remaining draw handlers run.
        return false;
      },
      true);
}

SelectCombo::SelectCombo()
    : Glib::ObjectBase("VeltoSelectCombo"), Glib::ExtraClassInit(&comboClassInit) {}

FieldFrame::FieldFrame()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, kit::input::GAP), errorIcon_(Glyph::CircleAlert) {
  get_style_context()->add_class(css::FIELD);
  label_.get_style_context()->add_class(css::FIELD_LABEL);
  hint_.get_style_context()->add_class(css::FIELD_HINT);
  errorLine_.get_style_context()->add_class(css::FIELD_ERROR);
  for (Gtk::Label* l : {&label_, &hint_, &errorText_}) {
    l->set_xalign(0);
    l->set_line_wrap(true);
  }
  // With no_show_all, a parent's show_all cannot reveal an empty label or hint; the setters alone
  // decide whether they are visible.
  label_.set_no_show_all(true);
  hint_.set_no_show_all(true);
  errorIcon_.set_no_show_all(true);
  errorIcon_.set_valign(Gtk::ALIGN_START);
  errorLine_.set_spacing(kit::chip::PLAIN_GAP);
  errorLine_.pack_start(errorIcon_, Gtk::PACK_SHRINK);
  errorLine_.pack_start(errorText_, Gtk::PACK_EXPAND_WIDGET);

  pack_start(label_, Gtk::PACK_SHRINK);
  pack_start(hint_, Gtk::PACK_SHRINK);
  // Kept even without an error, so the form does not jump when one comes.
  pack_start(errorLine_, Gtk::PACK_SHRINK);
  // Shows the empty error text but not the icon, which no_show_all keeps hidden until setError
  // gives it an error.
  errorLine_.show_all();
}

void FieldFrame::placeControl(Gtk::Widget& control) {
  pack_start(control, Gtk::PACK_SHRINK);
  // The box then holds label, hint, error line, control; moving the control to index 1 gives
  // label, control, hint, error line.
  reorder_child(control, 1);
  control.show();
}

void FieldFrame::setLabel(const Glib::ustring& label) {
  label_.set_text(label);
  label_.set_visible(!label.empty());
  name_ = label;
  describe();
}

void FieldFrame::setAccessibleLabel(const Glib::ustring& label) {
  label_.set_text({});
  // Hidden, so describe() drops the labelled-by relation and only name_ names the control.
  label_.hide();
  name_ = label;
  describe();
}

void FieldFrame::setHint(const Glib::ustring& hint) {
  hint_.set_text(hint);
  hint_.set_visible(!hint.empty());
  describe();
}

void FieldFrame::setError(const Glib::ustring& error) {
  error_ = error;
  errorText_.set_text(error);
  errorIcon_.set_visible(!error.empty());
  describe();
}

// Named by its label, described by its hint and its error, invalid while
// the error stands.
void FieldFrame::describe() {
  Gtk::Widget& control = accessibleControl();
  a11y::setName(control, name_);
  if (label_.get_visible()) {
    a11y::relate(control, ATK_RELATION_LABELLED_BY, label_);
  } else {
    a11y::unrelate(control, ATK_RELATION_LABELLED_BY, label_);
  }
  Glib::ustring description = hint_.get_text();
  // Hint "Digits only" with error "Too long" gives "Digits only Too long"; with no hint, just "Too
  // long".
  if (!error_.empty()) description += (description.empty() ? "" : " ") + error_;
  a11y::setDescription(control, description);
  for (Gtk::Widget* part :
       {static_cast<Gtk::Widget*>(&hint_), static_cast<Gtk::Widget*>(&errorText_)}) {
    // Each part is related only while it says something: the hint when its text is non-empty, the
    // error text while error_ is set.
    const bool says = part == &hint_ ? !hint_.get_text().empty() : !error_.empty();
    if (says) {
      a11y::relate(control, ATK_RELATION_DESCRIBED_BY, *part);
    } else {
      a11y::unrelate(control, ATK_RELATION_DESCRIBED_BY, *part);
    }
  }
  a11y::setState(control, ATK_STATE_INVALID_ENTRY, !error_.empty());
  toggleClass(control, css::INVALID, !error_.empty());
}

Input::Input(const Glib::ustring& label, InputVariant variant) : variant_(variant) {
  if (variant == InputVariant::Cell) {
    entry_.get_style_context()->add_class(css::CELL);
    // Centres the value in the cell.
    entry_.set_alignment(0.5);
    // Marks and points: the num role at 700, narrow, tabular figures.
    Pango::FontDescription face = roleFont(FontRole::Num);
    face.set_weight(static_cast<Pango::Weight>(weight::NAME));
    Pango::AttrList attrs;
    Pango::Attribute faceAttr = Pango::Attribute::create_attr_font_desc(face);
    Pango::Attribute features = Pango::Attribute::create_attr_font_features(font::FEATURES);
    attrs.insert(faceAttr);
    attrs.insert(features);
    entry_.set_attributes(attrs);
    // The error sits inside the cell along its bottom edge and never catches a touch.
    cellError_.get_style_context()->add_class(css::CELL_ERROR);
    cellError_.set_valign(Gtk::ALIGN_END);
    cellError_.set_halign(Gtk::ALIGN_CENTER);
    cellError_.set_margin_start(kit::input::CELL_ERROR_SIDE);
    cellError_.set_margin_end(kit::input::CELL_ERROR_SIDE);
    cellError_.set_margin_bottom(kit::input::CELL_ERROR_BOTTOM);
    cellError_.set_ellipsize(Pango::ELLIPSIZE_END);
    cellError_.set_no_show_all(true);
    cell_.add(entry_);
    // A column over the whole cell holds the error at its foot.
    cellErrorBox_.set_orientation(Gtk::ORIENTATION_VERTICAL);
    cellErrorBox_.pack_end(cellError_, Gtk::PACK_SHRINK);
    cell_.add_overlay(cellErrorBox_);
    // Pass-through lets a touch on the error column reach the entry beneath it.
    cell_.set_overlay_pass_through(cellErrorBox_, true);
    entry_.show();
    cellErrorBox_.show();
    // A cell has no hint and keeps its error inside.
    errorLine_.set_no_show_all(true);
    errorLine_.hide();
  } else {
    entry_.get_style_context()->add_class(css::WELL);
  }
  placeControl(variant == InputVariant::Cell ? static_cast<Gtk::Widget&>(cell_)
                                             : static_cast<Gtk::Widget&>(entry_));
  if (!label.empty()) {
    if (variant == InputVariant::Cell) {
      // A cell shows no label above it, so the label only names it for assistive technology.
      setAccessibleLabel(label);
    } else {
      setLabel(label);
    }
  } else {
    // With no label, describe() still runs once so the relations and invalid state start out
    // cleared.
    describe();
  }
}

void Input::setError(const Glib::ustring& error) {
  // The frame goes first so the description and invalid state change, then the cell repeats the
  // text inside itself.
  FieldFrame::setError(error);
  if (variant_ == InputVariant::Cell) {
    cellError_.set_text(error);
    cellError_.set_visible(!error.empty());
  }
}

void Input::setMono(bool mono) {
  toggleClass(entry_, css::MONO, mono);
}

void Input::setValueSize(std::optional<TextSize> size) {
  // The previous size class is removed before the new one is added. Setting X2l adds its class
  // plus CODE; setting nullopt afterwards removes both.
  if (valueSize_) entry_.get_style_context()->remove_class(sizeClass(*valueSize_));
  valueSize_ = size;
  if (valueSize_) entry_.get_style_context()->add_class(sizeClass(*valueSize_));
  toggleClass(entry_, css::CODE, size == TextSize::X2l);
}

void Input::setDisabled(bool disabled) {
  entry_.set_sensitive(!disabled);
}

Select::Select(const Glib::ustring& label)
    : store_(Gtk::ListStore::create(columns_)), chevron_(Glyph::ChevronDown) {
  get_style_context()->add_class(css::SELECT);
  combo_.set_model(store_);
  combo_.pack_start(cellText_, true);
  combo_.add_attribute(cellText_, "text", columns_.label);
  // Rows that cannot be chosen, the group names, render insensitive and, below, at the strong
  // weight.
  combo_.add_attribute(cellText_, "sensitive", columns_.choosable);
  combo_.add_attribute(cellText_, "weight", columns_.weight);
  well_.add(combo_);
  // The platform's arrow is gone; the kit's chevron takes no touches.
  chevron_.set_halign(Gtk::ALIGN_END);
  chevron_.set_valign(Gtk::ALIGN_CENTER);
  chevron_.set_margin_end(kit::input::SELECT_CHEVRON_RIGHT);
  well_.add_overlay(chevron_);
  well_.set_overlay_pass_through(chevron_, true);
  well_.show_all();
  placeControl(well_);
  combo_.signal_changed().connect([this] {
    if (!quiet_) changed_.emit(value());
  });
  if (label.empty()) {
    describe();
  } else {
    setLabel(label);
  }
}

void Select::fill(std::vector<ListRow> rows) {
  // Returns early only when the rows match and the store still holds as many lines as rows_.
  if (rows == rows_ && static_cast<std::size_t>(store_->children().size()) == rows_.size()) return;
  // The current value is kept and restored after refilling. If it is no longer among the rows,
  // nothing stays chosen, and no changed_ is emitted either way.
  const std::string keep = value();
  quiet_ = true;
  store_->clear();
  for (const ListRow& row : rows) {
    Gtk::TreeRow line = *store_->append();
    line[columns_.label] = row.label;
    line[columns_.value] = row.value;
    line[columns_.choosable] = row.choosable;
    line[columns_.weight] = row.choosable ? PANGO_WEIGHT_NORMAL : weight::STRONG;
  }
  rows_ = std::move(rows);
  quiet_ = false;
  setValue(keep);
}

void Select::setOptions(const std::vector<SelectOption>& options) {
  std::vector<ListRow> rows;
  for (const SelectOption& option : options) rows.push_back({option.label, option.value, true});
  fill(std::move(rows));
}

// A group's name is a row that cannot be chosen, above its options.
void Select::setGroups(const std::vector<SelectGroup>& groups) {
  std::vector<ListRow> rows;
  for (const SelectGroup& group : groups) {
    // A group name carries an empty value and is never choosable, so setValue cannot pick it, even
    // for an empty value.
    rows.push_back({group.name, {}, false});
    for (const SelectOption& option : group.options)
      rows.push_back({option.label, option.value, true});
  }
  fill(std::move(rows));
}

void Select::setValue(const std::string& value) {
  // Already chosen: nothing moves under a person holding the list open.
  if (auto active = combo_.get_active(); active && active->get_value(columns_.choosable) &&
                                         active->get_value(columns_.value) == value) {
    return;
  }
  quiet_ = true;
  // Cleared first, so a value that matches no row leaves nothing chosen; among rows that share a
  // value, the first choosable one wins.
  combo_.unset_active();
  for (const Gtk::TreeRow& row : store_->children()) {
    if (row[columns_.choosable] && row.get_value(columns_.value) == value) {
      combo_.set_active(row);
      break;
    }
  }
  quiet_ = false;
}

std::string Select::value() const {
  // get_active is not const on the combo, hence the cast in this const getter.
  auto active = const_cast<SelectCombo&>(combo_).get_active();
  return active ? active->get_value(columns_.value) : std::string();
}

void Select::setDisabled(bool disabled) {
  combo_.set_sensitive(!disabled);
}

}  // namespace velto::ui
