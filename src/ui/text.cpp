#include "ui/text.hpp"

#include <glibmm/main.h>
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <pango/pango.h>

#include <cmath>
#include <string>

#include "ui/a11y.hpp"
#include "ui/draw.hpp"
#include "ui/fonts.hpp"
#include "ui/wrap_width.hpp"

namespace velto::ui {

namespace {

void textClassInit(void* klass, void*) {
  a11y::install(klass, GTK_TYPE_LABEL_ACCESSIBLE);
  measureWrapOnOneLine(GTK_WIDGET_CLASS(klass));
}

double fontPx(const Glib::RefPtr<Gtk::StyleContext>& style) {
  Pango::FontDescription font = style->get_font();
  double size = font.get_size() / double(PANGO_SCALE);
  return font.get_size_is_absolute() ? size : size * 96.0 / 72.0;
}

const char* toneClass(TextTone tone) {
  switch (tone) {
    case TextTone::Ink:
      return css::INK;
    case TextTone::Ink2:
      return css::INK_2;
    case TextTone::Ink3:
      break;
  }
  return css::INK_3;
}

}  // namespace

Text::Text(const Glib::ustring& content, TextVariant variant)
    : Glib::ObjectBase("VeltoText"), Glib::ExtraClassInit(&textClassInit), variant_(variant) {
  get_style_context()->add_class(css::TEXT);
  set_xalign(0);
  content_ = content;
  showContent();
  restyle();
}

void Text::setContent(const Glib::ustring& content) {
  // Screens set their words at every refresh; the same words change nothing.
  if (content.raw() == content_.raw() && gtk_label_get_text(gobj()) == shown().raw()) return;
  content_ = content;
  showContent();
}

Glib::ustring Text::shown() const {
  return variant_ == TextVariant::Eyebrow ? content_.uppercase() : content_;
}

void Text::showContent() {
  ui::setText(*this, shown());
  // What is drawn in capitals is read as written.
  a11y::setName(*this, content_);
}

void Text::setVariant(TextVariant variant) {
  if (variant == variant_) return;
  variant_ = variant;
  showContent();
  restyle();
}

void Text::setTone(TextTone tone) {
  if (tone == tone_) return;
  auto style = get_style_context();
  style->remove_class(toneClass(tone_));
  tone_ = tone;
  style->add_class(toneClass(tone_));
}

void Text::setSize(std::optional<TextSize> size) {
  if (size == size_) return;
  auto style = get_style_context();
  if (size_) style->remove_class(sizeClass(*size_));
  size_ = size;
  if (size_) style->add_class(sizeClass(*size_));
  applyAttributes();
}

void Text::setLeading(std::optional<double> leading) {
  if (leading == leading_) return;
  leading_ = leading;
  applyAttributes();
}

void Text::setElement(TextElement element, int level) {
  switch (element) {
    case TextElement::Inline:
      a11y::setRole(*this, ATK_ROLE_LABEL);
      a11y::setAttribute(*this, "level", "");
      break;
    case TextElement::Paragraph:
      a11y::setRole(*this, ATK_ROLE_PARAGRAPH);
      a11y::setAttribute(*this, "level", "");
      break;
    case TextElement::Heading:
      a11y::setRole(*this, ATK_ROLE_HEADING);
      a11y::setAttribute(*this, "level", level > 0 ? std::to_string(level) : "");
      break;
  }
}

void Text::restyle() {
  auto style = get_style_context();
  style->remove_class(css::TEXT_LABEL);
  style->remove_class(css::TEXT_EYEBROW);
  if (variant_ == TextVariant::Label) style->add_class(css::TEXT_LABEL);
  if (variant_ == TextVariant::Eyebrow) style->add_class(css::TEXT_EYEBROW);
  style->add_class(toneClass(tone_));
  applyAttributes();
}

Text::~Text() {
  remeasure_.disconnect();
}

void Text::on_style_updated() {
  Gtk::Label::on_style_updated();
  // GTK works out the style of a text in a part shown for the first time
  // while it measures it; the resize new attributes ask for then is lost,
  // and the text keeps the room measured with the old ones (a code in a big
  // size measured at its small width takes two lines' height). Measured
  // again once that layout is over.
  if (applyAttributes() && !remeasure_.connected()) {
    remeasure_ = Glib::signal_idle().connect(
        [this] {
          queue_resize();
          return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
  }
}

// Face, width and figures go through Pango (GTK's style sheet has no font
// width); tracking and line height are set in px against the size in force.
bool Text::applyAttributes() {
  FontRole role = FontRole::Text;
  bool strong = false;
  double trackingEm = 0;
  double leading = type::LEADING;
  switch (variant_) {
    case TextVariant::Body:
      break;
    case TextVariant::Label:
      strong = true;
      break;
    case TextVariant::Name:
      role = FontRole::Name;
      trackingEm = type::NAME_TRACKING_EM;
      leading = type::NAME_LEADING;
      break;
    case TextVariant::Num:
      role = FontRole::Num;
      break;
    case TextVariant::Eyebrow:
      trackingEm = type::TRACKING_SLOT_EM;
      break;
  }
  if (size_ == TextSize::Num || size_ == TextSize::Hero) leading = type::NUM_LEADING;
  if (leading_) leading = *leading_;

  Pango::FontDescription face = roleFont(role, strong);
  if (variant_ == TextVariant::Eyebrow) face.set_weight(static_cast<Pango::Weight>(weight::NAME));
  const double px = fontPx(get_style_context());
  const int tracking = static_cast<int>(std::lround(trackingEm * px * PANGO_SCALE));
  const int lineHeight = static_cast<int>(std::lround(leading * px * PANGO_SCALE));
  if (applied_ && applied_->tracking == tracking && applied_->lineHeight == lineHeight &&
      applied_->face == face) {
    return false;
  }
  applied_ = Applied{face, tracking, lineHeight};

  PangoAttrList* list = pango_attr_list_new();
  pango_attr_list_insert(list, pango_attr_font_desc_new(face.gobj()));
  pango_attr_list_insert(list, pango_attr_font_features_new(font::FEATURES));
  if (tracking != 0) pango_attr_list_insert(list, pango_attr_letter_spacing_new(tracking));
  pango_attr_list_insert(list, pango_attr_line_height_new_absolute(lineHeight));
  gtk_label_set_attributes(gobj(), list);
  pango_attr_list_unref(list);
  return true;
}

}  // namespace velto::ui
