#include "ui/icons.hpp"

#include <gio/gio.h>
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <librsvg/rsvg.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "ui/a11y.hpp"
#include "ui/tokens.hpp"

namespace velto::ui {

namespace {

constexpr const char* GLYPHS_RESOURCE = "/cz/orsav/hall/glyphs/";

std::string number(double value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc{} ? std::string(buf, end) : std::string("0");
}

// The glyphs say `currentColor` and a stroke width of 2; a user style sheet
// gives them the context's ink and the hall's stroke.
std::string glyphStyle(const Gdk::RGBA& ink) {
  auto channel = [](double v) { return std::to_string(static_cast<int>(std::lround(v * 255))); };
  return "svg { color: rgba(" + channel(ink.get_red()) + "," + channel(ink.get_green()) + "," +
         channel(ink.get_blue()) + "," + number(ink.get_alpha()) +
         "); stroke-width: " + number(kit::icon::STROKE) + "px; }";
}

void iconClassInit(void* klass, void*) {
  a11y::install(klass, GTK_TYPE_WIDGET_ACCESSIBLE);
}

double fontPx(const Glib::RefPtr<Gtk::StyleContext>& style) {
  Pango::FontDescription font = style->get_font();
  double size = font.get_size() / double(PANGO_SCALE);
  return font.get_size_is_absolute() ? size : size * 96.0 / 72.0;
}

}  // namespace

std::optional<Glyph> glyphNamed(std::string_view name) {
  for (Glyph glyph : ALL_GLYPHS) {
    if (glyphFileName(glyph) == name) return glyph;
  }
  return std::nullopt;
}

std::string_view glyphFileName(Glyph glyph) {
  switch (glyph) {
#define VELTO_GLYPH_CASE(name, file) \
  case Glyph::name:                  \
    return file;
    VELTO_GLYPHS(VELTO_GLYPH_CASE)
#undef VELTO_GLYPH_CASE
  }
  return {};
}

std::string glyphResource(Glyph glyph) {
  return GLYPHS_RESOURCE + std::string(glyphFileName(glyph)) + ".svg";
}

void drawGlyph(const Cairo::RefPtr<Cairo::Context>& cr, Glyph glyph, double x, double y,
               double side, const Gdk::RGBA& ink) {
  GError* error = nullptr;
  GBytes* bytes =
      g_resources_lookup_data(glyphResource(glyph).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  if (!bytes) throw Glib::Error(error);
  std::unique_ptr<GBytes, decltype(&g_bytes_unref)> ownedBytes(bytes, &g_bytes_unref);
  gsize length = 0;
  const auto* data = static_cast<const guint8*>(g_bytes_get_data(bytes, &length));
  RsvgHandle* handle = rsvg_handle_new_from_data(data, length, &error);
  if (!handle) throw Glib::Error(error);
  std::unique_ptr<RsvgHandle, decltype(&g_object_unref)> ownedHandle(handle, &g_object_unref);

  const std::string style = glyphStyle(ink);
  if (!rsvg_handle_set_stylesheet(handle, reinterpret_cast<const guint8*>(style.data()),
                                  style.size(), &error)) {
    throw Glib::Error(error);
  }
  RsvgRectangle viewport{x, y, side, side};
  if (!rsvg_handle_render_document(handle, cr->cobj(), &viewport, &error)) {
    throw Glib::Error(error);
  }
}

Icon::Icon(Glyph glyph, std::optional<int> sizePx)
    : Glib::ObjectBase("VeltoIcon"),
      Glib::ExtraClassInit(&iconClassInit),
      glyph_(glyph),
      size_(sizePx),
      textScale_(kit::icon::TEXT_SCALE) {
  set_has_window(false);
  set_can_focus(false);
  get_style_context()->add_class(css::ICON);
  a11y::setHidden(*this);
}

void Icon::setGlyph(Glyph glyph) {
  if (glyph == glyph_) return;
  glyph_ = glyph;
  queue_draw();
}

void Icon::setSize(std::optional<int> sizePx) {
  if (sizePx == size_) return;
  size_ = sizePx;
  queue_resize();
}

void Icon::setTextScale(double scale) {
  if (scale == textScale_) return;
  textScale_ = scale;
  queue_resize();
}

int Icon::side() const {
  if (size_) return *size_;
  auto self = const_cast<Icon*>(this);
  return static_cast<int>(std::lround(fontPx(self->get_style_context()) * textScale_));
}

Gtk::SizeRequestMode Icon::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_CONSTANT_SIZE;
}

void Icon::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = side();
}

void Icon::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = side();
}

void Icon::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = side();
}

void Icon::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = side();
}

void Icon::on_style_updated() {
  Gtk::Widget::on_style_updated();
  if (!size_) queue_resize();
}

bool Icon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int s = side();
  const double x = (get_allocated_width() - s) / 2.0;
  const double y = (get_allocated_height() - s) / 2.0;
  auto style = get_style_context();
  drawGlyph(cr, glyph_, x, y, s, style->get_color(style->get_state()));
  return false;
}

}  // namespace velto::ui
