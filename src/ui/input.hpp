#pragma once

// `Input` (text and numbers) and `Select` (a choice among few): a well with
// its label above, its hint under it and a line always kept for its error.

#include <glibmm/extraclassinit.h>
#include <gtkmm/box.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/overlay.h>
#include <sigc++/signal.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/icons.hpp"
#include "ui/tokens.hpp"

namespace velto::ui {

// The one-line text field inside an `Input`.
class InputEntry : public Glib::ExtraClassInit, public Gtk::Entry {
 public:
  InputEntry();
};

// The label, the hint and the error line every field shares.
class FieldFrame : public Gtk::Box {
 public:
  // A visible label, or only a name where the context already shows it.
  void setLabel(const Glib::ustring& label);
  void setAccessibleLabel(const Glib::ustring& label);
  void setHint(const Glib::ustring& hint);
  // Empty for none.
  virtual void setError(const Glib::ustring& error);

  const Glib::ustring& error() const { return error_; }
  const Gtk::Label& labelLine() const { return label_; }
  const Gtk::Box& errorLine() const { return errorLine_; }

 protected:
  FieldFrame();
  // Puts the well between the label and the hint; derived classes call it
  // once their members exist.
  void placeControl(Gtk::Widget& control);
  // The accessible control: named, described and marked invalid.
  virtual Gtk::Widget& accessibleControl() = 0;
  void describe();

  Gtk::Label label_;
  Gtk::Label hint_;
  Gtk::Box errorLine_;
  Icon errorIcon_;
  Gtk::Label errorText_;
  Glib::ustring name_;
  Glib::ustring error_;
};

enum class InputVariant { Field, Cell };

class Input : public FieldFrame {
 public:
  explicit Input(const Glib::ustring& label = {}, InputVariant variant = InputVariant::Field);

  void setError(const Glib::ustring& error) override;
  // The value in the mono role (codes, numbers).
  void setMono(bool mono);
  // "md", "lg", "xl" or "2xl"; "2xl" also spaces the letters (the pairing code).
  void setValueSize(std::optional<TextSize> size);
  void setDisabled(bool disabled);

  InputVariant variant() const { return variant_; }
  InputEntry& entry() { return entry_; }
  const Gtk::Label& cellError() const { return cellError_; }

 protected:
  Gtk::Widget& accessibleControl() override { return entry_; }

 private:
  InputVariant variant_;
  Gtk::Overlay cell_;
  InputEntry entry_;
  Gtk::Box cellErrorBox_;
  Gtk::Label cellError_;
  std::optional<TextSize> valueSize_;
};

struct SelectOption {
  std::string value;
  Glib::ustring label;
};

// The choice list inside a `Select`.
class SelectCombo : public Glib::ExtraClassInit, public Gtk::ComboBox {
 public:
  SelectCombo();
};

// Options under a name, such as "Funkce" and "Místa u stolů".
struct SelectGroup {
  Glib::ustring name;
  std::vector<SelectOption> options;
};

// The platform's own choice list in the kit's frame, with the ChevronDown
// glyph in place of the platform's arrow.
class Select : public FieldFrame {
 public:
  explicit Select(const Glib::ustring& label = {});

  void setOptions(const std::vector<SelectOption>& options);
  void setGroups(const std::vector<SelectGroup>& groups);
  // Chooses the option with that value, or none.
  void setValue(const std::string& value);
  std::string value() const;
  void setDisabled(bool disabled);

  sigc::signal<void(std::string)>& signalChanged() { return changed_; }
  SelectCombo& combo() { return combo_; }

 protected:
  Gtk::Widget& accessibleControl() override { return combo_; }

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() {
      add(label);
      add(value);
      add(choosable);
      add(weight);
    }
    Gtk::TreeModelColumn<Glib::ustring> label;
    Gtk::TreeModelColumn<std::string> value;
    Gtk::TreeModelColumn<bool> choosable;
    Gtk::TreeModelColumn<int> weight;
  };

  // One row of the list as given: an option, or a group's name (no value,
  // not choosable).
  struct ListRow {
    Glib::ustring label;
    std::string value;
    bool choosable = true;
    friend bool operator==(const ListRow&, const ListRow&) = default;
  };
  // Fills the list, unless it already holds exactly these rows: a list
  // refilled by every read would close or jump under a person choosing.
  void fill(std::vector<ListRow> rows);

  Columns columns_;
  std::vector<ListRow> rows_;
  Glib::RefPtr<Gtk::ListStore> store_;
  Gtk::Overlay well_;
  SelectCombo combo_;
  Gtk::CellRendererText cellText_;
  Icon chevron_;
  bool quiet_ = false;
  sigc::signal<void(std::string)> changed_;
};

}  // namespace velto::ui
