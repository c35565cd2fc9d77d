/*
 * Builds a banner row: an icon beside a column holding a title and either a text line or
 * caller-supplied content, with an optional control packed at the end. Changes of tone or glyph go
 * through refresh(), which swaps the tone's style class, picks the icon and sets the accessible
 * role and live politeness. setFixed moves the column into a scrolled clip and pins the height
 * through both height vfuncs, then asks for a new layout.
 */
#include "ui/banner.hpp"

#include <gtk/gtk-a11y.h>

#include "ui/a11y.hpp"
#include "ui/draw.hpp"
#include "ui/fonts.hpp"
#include "ui/state_style.hpp"

namespace velto::ui {

namespace {

// Passed to ExtraClassInit so the a11y hook is installed on the class with the container
// accessible type.
void bannerClassInit(void* klass, void*) {
  a11y::install(klass, GTK_TYPE_CONTAINER_ACCESSIBLE);
}

constexpr int ICON_SIDE = 24;

}  // namespace

// Info, Mute and Live all end at the Info glyph, as does any value outside the switch.
Glyph bannerGlyph(Tone tone) {
  switch (tone) {
    case Tone::Warn:
      return Glyph::TriangleAlert;
    case Tone::Err:
      return Glyph::CircleX;
    case Tone::Ok:
      return Glyph::CircleCheck;
    case Tone::Info:
    case Tone::Mute:
    case Tone::Live:
      break;
  }
  return Glyph::Info;
}

Banner::Banner(Tone tone, const Glib::ustring& title, const Glib::ustring& text)
    : Glib::ObjectBase("VeltoBanner"),
      Glib::ExtraClassInit(&bannerClassInit),
      Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, space::S_3),
      icon_(bannerGlyph(tone), ICON_SIDE),
      column_(Gtk::ORIENTATION_VERTICAL, 0),
      tone_(tone) {
  get_style_context()->add_class(css::BANNER);
  icon_.set_valign(Gtk::ALIGN_CENTER);
  title_.get_style_context()->add_class(css::BANNER_TITLE);
  text_.get_style_context()->add_class(css::BANNER_TEXT);
  for (Gtk::Label* label : {&title_, &text_}) {
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  }
  {
    Pango::AttrList attrs = roleAttributes(FontRole::Text, true);
    title_.set_attributes(attrs);
  }
  column_.set_valign(Gtk::ALIGN_CENTER);
  column_.pack_start(title_, Gtk::PACK_SHRINK);
  column_.pack_start(text_, Gtk::PACK_SHRINK);
  // Never scrolls sideways; POLICY_EXTERNAL lets the column grow taller than the clip without a
  // scrollbar.
  clip_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_EXTERNAL);
  clip_.set_shadow_type(Gtk::SHADOW_NONE);
  pack_start(icon_, Gtk::PACK_SHRINK);
  pack_start(column_, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
  // Marked after show_all_children so a later show_all from a parent cannot reveal an empty label;
  // from here only setTitle and setText decide their visibility.
  title_.set_no_show_all(true);
  text_.set_no_show_all(true);
  // The clip is not packed yet; showing it now means it appears at once when setFixed packs it.
  clip_.show();
  setTitle(title);
  setText(text);
  refresh();
}

void Banner::setTone(Tone tone) {
  tone_ = tone;
  refresh();
}

void Banner::setTitle(const Glib::ustring& title) {
  ui::setText(title_, title);
  title_.set_visible(!title.empty());
}

void Banner::setText(const Glib::ustring& text) {
  ui::setText(text_, text);
  // While content is set the text stays hidden even when non-empty, so a later setText cannot show
  // it beside the content.
  text_.set_visible(!text.empty() && content_ == nullptr);
}

void Banner::setIcon(std::optional<Glyph> icon) {
  glyph_ = icon;
  refresh();
}

void Banner::setContent(Gtk::Widget& content) {
  // A previous content is only taken out of the column, not destroyed; the new one goes after the
  // labels.
  if (content_) column_.remove(*content_);
  content_ = &content;
  column_.pack_start(content, Gtk::PACK_SHRINK);
  content.show();
  text_.hide();
}

void Banner::setAction(Gtk::Widget& action) {
  // A previous action is only removed from the row; it stays owned by the caller.
  if (action_) remove(*action_);
  action_ = &action;
  action.set_valign(Gtk::ALIGN_CENTER);
  pack_end(action, Gtk::PACK_SHRINK);
  action.show();
}

void Banner::setFixed(bool fixed) {
  if (fixed == fixed_) return;
  fixed_ = fixed;
  // The column moves into a clip that lets it be taller than the banner.
  if (fixed) {
    remove(column_);
    clip_.add(column_);
    pack_start(clip_, Gtk::PACK_EXPAND_WIDGET);
    // Position 1 puts the clip back right after the icon, ahead of any action packed at the end.
    reorder_child(clip_, 1);
  } else {
    clip_.remove();
    remove(clip_);
    pack_start(column_, Gtk::PACK_EXPAND_WIDGET);
    reorder_child(column_, 1);
  }
  queue_resize();
}

void Banner::get_preferred_height_vfunc(int& minimum, int& natural) const {
  if (fixed_) {
    // The fixed height is returned for every query, whatever the width, so the clip cuts off the
    // column's overflow.
    minimum = natural = BANNER_FIXED_HEIGHT;
    return;
  }
  Gtk::Box::get_preferred_height_vfunc(minimum, natural);
}

void Banner::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  if (fixed_) {
    minimum = natural = BANNER_FIXED_HEIGHT;
    return;
  }
  Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
}

void Banner::refresh() {
  auto style = get_style_context();
  // Every tone class is removed first, so after a tone change only the current tone's class
  // remains.
  for (Tone t : ALL_TONES) style->remove_class(toneClass(t));
  style->add_class(toneClass(tone_));
  // A glyph from setIcon wins; clearing it with nullopt falls back to the tone's own glyph.
  icon_.setGlyph(glyph_.value_or(bannerGlyph(tone_)));
  // An error is announced at once, anything else when the reader is free.
  if (tone_ == Tone::Err) {
    a11y::setRole(*this, ATK_ROLE_ALERT);
    a11y::setAttribute(*this, a11y::LIVE, a11y::ASSERTIVE);
  } else {
    a11y::setRole(*this, ATK_ROLE_STATUSBAR);
    a11y::setAttribute(*this, a11y::LIVE, a11y::POLITE);
  }
}

}  // namespace velto::ui
