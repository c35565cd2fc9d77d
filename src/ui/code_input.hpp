#pragma once

// `CodeInput`: a short code typed character by character, one box per
// character (the pairing code). One real text field lies over the boxes and
// takes every key, paste and autofill; the boxes only draw `chars`, which the
// owner makes of the field's text.

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <memory>
#include <optional>
#include <string_view>

#include "ui/icons.hpp"
#include "ui/input.hpp"
#include "ui/layout.hpp"

namespace velto::ui {

// The box where the next character goes: the caret's position counted in
// characters of code (dashes and spaces before it count nothing), never past
// the characters drawn nor past the last box; without a caret yet, the box
// after the last character. `text` is UTF-8, `caret` in characters.
int markedBox(std::string_view text, std::optional<int> caret, int charsCount, int length);

struct CodeBoxMetrics {
  int gap;
  int height;
  int dashWidth;
  double textRem;
};
CodeBoxMetrics codeBoxMetrics(bool phone);

class CodeInput : public Gtk::Box {
 public:
  static constexpr int DEFAULT_LENGTH = 8;
  static constexpr int DEFAULT_GROUP = 4;

  explicit CodeInput(const Glib::ustring& label, int length = DEFAULT_LENGTH,
                     int group = DEFAULT_GROUP);

  void setChars(const Glib::ustring& chars);
  const Glib::ustring& chars() const { return chars_; }
  void setHint(const Glib::ustring& hint);
  // Empty for none.
  void setError(const Glib::ustring& error);

  // The real field: the owner reads its text and its signals.
  Gtk::Entry& entry() { return entry_; }
  // The marked box while the field has the focus; none otherwise.
  std::optional<int> marked() const;
  // The boxes' rectangles inside the drawing, in order.
  std::vector<Gdk::Rectangle> boxRects() const;
  // The parts of the column under the label.
  const Gtk::Widget& field() const { return overlay_; }
  const Gtk::Label& hintLabel() const { return hint_; }
  // Reserved whether an error stands or not.
  const Gtk::Widget& errorLine() const { return errorLine_; }

 private:
  bool drawBoxes(const Cairo::RefPtr<Cairo::Context>& cr);
  void readCaret();
  void describe();

  Gtk::Label label_;
  Gtk::Overlay overlay_;
  Gtk::DrawingArea boxes_;
  InputEntry entry_;
  Gtk::Label hint_;
  Gtk::Box errorLine_;
  Icon errorIcon_;
  Gtk::Label error_;
  PhoneWatch phone_;

  Glib::ustring chars_;
  int length_;
  int group_;
  std::optional<int> caret_;
};

}  // namespace velto::ui
