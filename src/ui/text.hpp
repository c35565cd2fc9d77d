#pragma once

// `Text`: a run of text on the hall's type scale.

#include <glibmm/extraclassinit.h>
#include <gtkmm/label.h>
#include <pangomm/fontdescription.h>

#include <optional>

#include "ui/tokens.hpp"

namespace velto::ui {

enum class TextVariant {
  Body,     // text role, 400
  Label,    // text role, 600, zaru-t-sm
  Name,     // name role, 700, 86 %, a little tighter, line height 1.1
  Num,      // num role, 600, 78 %
  Eyebrow,  // a slot's label in capitals: text role, 700, 0.8125 root units, tracked
};

enum class TextTone { Ink, Ink2, Ink3 };

// What the run is to assistive technology; it changes nothing on screen.
enum class TextElement { Inline, Paragraph, Heading };

// At its narrowest, a label that may break inside a word is laid out one line
// per letter, each letter and a hyphen shaped apart, whenever its words change.
// Held to three letters a line, narrower than any such label is drawn, that
// costs a fraction.
inline constexpr int NARROWEST_CHARS = 3;

// Without a size the text takes the size of the text around it ("label" is
// the one variant with a size of its own). It has no margins. An eyebrow is
// drawn in capitals, while a screen reader gets the content as written.
class Text : public Glib::ExtraClassInit, public Gtk::Label {
 public:
  explicit Text(const Glib::ustring& content = {}, TextVariant variant = TextVariant::Body);
  ~Text() override;

  void setContent(const Glib::ustring& content);
  const Glib::ustring& content() const { return content_; }
  void setVariant(TextVariant variant);
  TextVariant variant() const { return variant_; }
  void setTone(TextTone tone);
  void setSize(std::optional<TextSize> size);
  // A line height of its own, as a multiple of the size; none for the variant's.
  void setLeading(std::optional<double> leading);
  // A heading takes its level (1 to 6).
  void setElement(TextElement element, int level = 0);

 protected:
  void on_style_updated() override;

 private:
  // The words as drawn: an eyebrow's in capitals.
  Glib::ustring shown() const;
  void showContent();
  void restyle();
  // True when Pango was given something new.
  bool applyAttributes();

  Glib::ustring content_;
  TextVariant variant_;
  TextTone tone_ = TextTone::Ink;
  std::optional<TextSize> size_;
  std::optional<double> leading_;
  // What Pango was last given: the same again would only lay the label out anew.
  struct Applied {
    Pango::FontDescription face;
    int tracking;
    int lineHeight;
  };
  std::optional<Applied> applied_;
  sigc::connection remeasure_;
};

}  // namespace velto::ui
