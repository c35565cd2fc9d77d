#include "ui/icons.hpp"

#include <gdkmm/general.h>
#include <gio/gio.h>
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/a11y.hpp"
#include "ui/tokens.hpp"

namespace velto::ui {

namespace {

constexpr const char* GLYPHS_RESOURCE = "/cz/orsav/hall/glyphs/";

// The glyphs are Lucide's: strokes in a 24-unit box, drawn here with cairo
// straight from their SVG text. Only the shapes and path commands SVG gives
// are read; an element of another kind is refused, so a glyph added later
// that needs more fails its test instead of drawing wrong. (A general SVG
// renderer cost the program some 6 MiB of resident code for these lines.)
class GlyphReader {
 public:
  explicit GlyphReader(std::string_view svg) : svg_(svg) {}

  // Puts each shape on `cr`'s path in turn and hands it to `shape`, with
  // whether the shape says fill="currentColor".
  template <class OnShape>
  void read(const Cairo::RefPtr<Cairo::Context>& cr, OnShape shape) {
    std::size_t at = 0;
    while ((at = svg_.find('<', at)) != std::string_view::npos) {
      if (svg_.substr(at, 4) == "<!--") {
        at = svg_.find("-->", at);
        if (at == std::string_view::npos) bad("an unclosed comment");
        continue;
      }
      const std::size_t close = svg_.find('>', at);
      if (close == std::string_view::npos) bad("an unclosed element");
      std::string_view element = svg_.substr(at + 1, close - at - 1);
      at = close + 1;
      if (element.empty() || element[0] == '/' || element[0] == '?') continue;
      const std::size_t nameEnd = element.find_first_of(" \t\r\n/");
      const std::string_view name = element.substr(0, nameEnd);
      if (name == "svg") {
        viewBox(attribute(element, "viewBox"));
        continue;
      }
      cr->begin_new_path();
      if (name == "path") {
        Path(cr, attribute(element, "d")).run();
      } else if (name == "circle") {
        const double r = number(element, "r");
        cr->arc(number(element, "cx"), number(element, "cy"), r, 0, 2 * M_PI);
        cr->close_path();
      } else if (name == "ellipse") {
        ellipse(cr, number(element, "cx"), number(element, "cy"), number(element, "rx"),
                number(element, "ry"));
      } else if (name == "line") {
        cr->move_to(number(element, "x1"), number(element, "y1"));
        cr->line_to(number(element, "x2"), number(element, "y2"));
      } else if (name == "polyline" || name == "polygon") {
        points(cr, attribute(element, "points"));
        if (name == "polygon") cr->close_path();
      } else if (name == "rect") {
        rect(cr, element);
      } else {
        bad("an element <" + std::string(name) + ">");
      }
      shape(attribute(element, "fill") == "currentColor");
    }
  }

  // The view box's side, read before drawing.
  double readSide() {
    const std::size_t at = svg_.find("<svg");
    if (at == std::string_view::npos) bad("no <svg>");
    const std::size_t close = svg_.find('>', at);
    viewBox(attribute(svg_.substr(at, close - at), "viewBox"));
    return side_;
  }

 private:
  [[noreturn]] static void bad(const std::string& what) {
    throw Glib::Error(G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT,
                      "a glyph holds " + what + " the hall cannot draw");
  }

  // The value of name="..." in an element's text; empty when absent.
  static std::string_view attribute(std::string_view element, std::string_view name) {
    std::size_t at = 0;
    while ((at = element.find(name, at)) != std::string_view::npos) {
      const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(element[at - 1]));
      const std::size_t eq = at + name.size();
      if (starts && eq + 1 < element.size() && element[eq] == '=' && element[eq + 1] == '"') {
        const std::size_t end = element.find('"', eq + 2);
        if (end == std::string_view::npos) bad("an unclosed attribute");
        return element.substr(eq + 2, end - eq - 2);
      }
      at = eq;
    }
    return {};
  }

  static double number(std::string_view element, std::string_view name) {
    const std::string_view text = attribute(element, name);
    if (text.empty()) return 0;
    Numbers numbers(text);
    return numbers.next();
  }

  void viewBox(std::string_view text) {
    if (text.empty()) return;
    Numbers numbers(text);
    numbers.next();
    numbers.next();
    side_ = numbers.next();
  }

  static void ellipse(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double rx,
                      double ry) {
    if (rx <= 0 || ry <= 0) return;
    cairo_matrix_t saved;
    cairo_get_matrix(cr->cobj(), &saved);
    cr->translate(cx, cy);
    cr->scale(rx, ry);
    cr->arc(0, 0, 1, 0, 2 * M_PI);
    cr->close_path();
    cairo_set_matrix(cr->cobj(), &saved);
  }

  static void points(const Cairo::RefPtr<Cairo::Context>& cr, std::string_view text) {
    Numbers numbers(text);
    bool first = true;
    while (numbers.more()) {
      const double x = numbers.next();
      const double y = numbers.next();
      if (first) {
        cr->move_to(x, y);
      } else {
        cr->line_to(x, y);
      }
      first = false;
    }
  }

  // A rectangle, its corners rounded as SVG rounds them: a missing radius
  // takes the other one, and neither exceeds half the side.
  static void rect(const Cairo::RefPtr<Cairo::Context>& cr, std::string_view element) {
    const double x = number(element, "x"), y = number(element, "y");
    const double w = number(element, "width"), h = number(element, "height");
    if (w <= 0 || h <= 0) return;
    const bool hasRx = !attribute(element, "rx").empty();
    const bool hasRy = !attribute(element, "ry").empty();
    double rx = number(element, "rx"), ry = number(element, "ry");
    if (hasRx && !hasRy) ry = rx;
    if (hasRy && !hasRx) rx = ry;
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    if (rx <= 0 || ry <= 0) {
      cr->rectangle(x, y, w, h);
      return;
    }
    // Clockwise from the top edge, each corner a quarter of an ellipse.
    const auto corner = [&](double cx, double cy, double from) {
      cairo_matrix_t saved;
      cairo_get_matrix(cr->cobj(), &saved);
      cr->translate(cx, cy);
      cr->scale(rx, ry);
      cr->arc(0, 0, 1, from, from + M_PI / 2);
      cairo_set_matrix(cr->cobj(), &saved);
    };
    cr->move_to(x + rx, y);
    corner(x + w - rx, y + ry, -M_PI / 2);
    corner(x + w - rx, y + h - ry, 0);
    corner(x + rx, y + h - ry, M_PI / 2);
    corner(x + rx, y + ry, M_PI);
    cr->close_path();
  }

  // Numbers as SVG writes them: "1.414-.586" is two, ".5.5" is two too.
  class Numbers {
   public:
    explicit Numbers(std::string_view text) : text_(text) {}

    bool more() {
      skip();
      return at_ < text_.size();
    }
    bool startsNumber() {
      skip();
      if (at_ >= text_.size()) return false;
      const char c = text_[at_];
      return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
    }
    double next() {
      skip();
      const char* begin = text_.data() + at_;
      const char* end = text_.data() + text_.size();
      const char* p = begin;
      if (p < end && (*p == '-' || *p == '+')) ++p;
      while (p < end && std::isdigit(static_cast<unsigned char>(*p))) ++p;
      if (p < end && *p == '.') {
        ++p;
        while (p < end && std::isdigit(static_cast<unsigned char>(*p))) ++p;
      }
      if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '-' || *q == '+')) ++q;
        if (q < end && std::isdigit(static_cast<unsigned char>(*q))) {
          p = q;
          while (p < end && std::isdigit(static_cast<unsigned char>(*p))) ++p;
        }
      }
      // from_chars takes no leading plus.
      const char* from = (begin < p && *begin == '+') ? begin + 1 : begin;
      double value = 0;
      const auto [stop, ec] = std::from_chars(from, p, value);
      if (ec != std::errc{} || stop != p) bad("a number it cannot read");
      at_ = static_cast<std::size_t>(p - text_.data());
      return value;
    }
    // An arc's flag: one digit, which may touch what follows.
    bool flag() {
      skip();
      if (at_ >= text_.size() || (text_[at_] != '0' && text_[at_] != '1')) bad("a bad arc flag");
      return text_[at_++] == '1';
    }
    // The next command letter, if one comes before the next number.
    std::optional<char> command() {
      skip();
      if (at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_])) &&
          text_[at_] != 'e' && text_[at_] != 'E') {
        return text_[at_++];
      }
      return std::nullopt;
    }

   private:
    void skip() {
      while (at_ < text_.size() &&
             (std::isspace(static_cast<unsigned char>(text_[at_])) || text_[at_] == ',')) {
        ++at_;
      }
    }
    std::string_view text_;
    std::size_t at_ = 0;
  };

  // A path's data, run as cairo path operations.
  class Path {
   public:
    Path(const Cairo::RefPtr<Cairo::Context>& cr, std::string_view d) : cr_(cr), numbers_(d) {}

    void run() {
      char command = 0;
      while (numbers_.more()) {
        if (const auto letter = numbers_.command()) {
          command = *letter;
        } else if (command == 0) {
          bad("a path that does not start with a command");
        }
        step(command);
        // Pairs after a move are lines.
        if (command == 'M') command = 'L';
        if (command == 'm') command = 'l';
      }
    }

   private:
    void step(char command) {
      const bool relative = std::islower(static_cast<unsigned char>(command));
      const double ox = relative ? x_ : 0, oy = relative ? y_ : 0;
      const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
      char kind = 0;  // what the next S or T reflects
      switch (upper) {
        case 'M': {
          x_ = ox + numbers_.next();
          y_ = oy + numbers_.next();
          cr_->move_to(x_, y_);
          startX_ = x_;
          startY_ = y_;
          break;
        }
        case 'L':
          x_ = ox + numbers_.next();
          y_ = oy + numbers_.next();
          cr_->line_to(x_, y_);
          break;
        case 'H':
          x_ = ox + numbers_.next();
          cr_->line_to(x_, y_);
          break;
        case 'V':
          y_ = oy + numbers_.next();
          cr_->line_to(x_, y_);
          break;
        case 'C':
        case 'S': {
          double x1 = 2 * x_ - cx_, y1 = 2 * y_ - cy_;
          if (upper == 'C') {
            x1 = ox + numbers_.next();
            y1 = oy + numbers_.next();
          } else if (last_ != 'C') {
            x1 = x_;
            y1 = y_;
          }
          const double x2 = ox + numbers_.next(), y2 = oy + numbers_.next();
          const double x = ox + numbers_.next(), y = oy + numbers_.next();
          cr_->curve_to(x1, y1, x2, y2, x, y);
          cx_ = x2;
          cy_ = y2;
          x_ = x;
          y_ = y;
          kind = 'C';
          break;
        }
        case 'Q':
        case 'T': {
          double qx = 2 * x_ - cx_, qy = 2 * y_ - cy_;
          if (upper == 'Q') {
            qx = ox + numbers_.next();
            qy = oy + numbers_.next();
          } else if (last_ != 'Q') {
            qx = x_;
            qy = y_;
          }
          const double x = ox + numbers_.next(), y = oy + numbers_.next();
          cr_->curve_to(x_ + 2.0 / 3 * (qx - x_), y_ + 2.0 / 3 * (qy - y_), x + 2.0 / 3 * (qx - x),
                        y + 2.0 / 3 * (qy - y), x, y);
          cx_ = qx;
          cy_ = qy;
          x_ = x;
          y_ = y;
          kind = 'Q';
          break;
        }
        case 'A': {
          const double rx = numbers_.next(), ry = numbers_.next(), angle = numbers_.next();
          const bool large = numbers_.flag(), sweep = numbers_.flag();
          const double x = ox + numbers_.next(), y = oy + numbers_.next();
          arc(rx, ry, angle, large, sweep, x, y);
          x_ = x;
          y_ = y;
          break;
        }
        case 'Z':
          cr_->close_path();
          x_ = startX_;
          y_ = startY_;
          break;
        default:
          bad(std::string("a path command ") + command);
      }
      last_ = kind;
    }

    // An elliptical arc from the current point, turned from SVG's end points
    // into a centre and angles (SVG 1.1, appendix F.6.5).
    void arc(double rx, double ry, double angleDeg, bool large, bool sweep, double x, double y) {
      rx = std::fabs(rx);
      ry = std::fabs(ry);
      if ((x == x_ && y == y_)) return;
      if (rx == 0 || ry == 0) {
        cr_->line_to(x, y);
        return;
      }
      const double phi = angleDeg * M_PI / 180, c = std::cos(phi), s = std::sin(phi);
      const double dx = (x_ - x) / 2, dy = (y_ - y) / 2;
      const double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
      const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
      if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
      }
      const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
      const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
      const double coef = (large != sweep ? 1 : -1) * std::sqrt(std::max(0.0, num / den));
      const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
      const double cx = c * cxp - s * cyp + (x_ + x) / 2, cy = s * cxp + c * cyp + (y_ + y) / 2;
      const double from = std::atan2((y1 - cyp) / ry, (x1 - cxp) / rx);
      double delta = std::atan2((-y1 - cyp) / ry, (-x1 - cxp) / rx) - from;
      if (sweep && delta < 0) delta += 2 * M_PI;
      if (!sweep && delta > 0) delta -= 2 * M_PI;
      cairo_matrix_t saved;
      cairo_get_matrix(cr_->cobj(), &saved);
      cr_->translate(cx, cy);
      cr_->rotate(phi);
      cr_->scale(rx, ry);
      if (delta > 0) {
        cr_->arc(0, 0, 1, from, from + delta);
      } else {
        cr_->arc_negative(0, 0, 1, from, from + delta);
      }
      cairo_set_matrix(cr_->cobj(), &saved);
    }

    const Cairo::RefPtr<Cairo::Context>& cr_;
    Numbers numbers_;
    double x_ = 0, y_ = 0, startX_ = 0, startY_ = 0, cx_ = 0, cy_ = 0;
    char last_ = 0;
  };

  std::string_view svg_;
  double side_ = 24;
};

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

namespace {

// A glyph read once: each shape's path in view-box units.
struct ReadGlyph {
  struct Shape {
    std::unique_ptr<cairo_path_t, decltype(&cairo_path_destroy)> path;
    bool fill;
  };
  double side = 0;
  std::vector<Shape> shapes;
};

ReadGlyph readGlyph(Glyph glyph) {
  GError* error = nullptr;
  GBytes* bytes =
      g_resources_lookup_data(glyphResource(glyph).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  if (!bytes) throw Glib::Error(error);
  std::unique_ptr<GBytes, decltype(&g_bytes_unref)> ownedBytes(bytes, &g_bytes_unref);
  gsize length = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &length));
  GlyphReader reader(std::string_view(data, length));
  ReadGlyph out;
  out.side = reader.readSide();
  if (out.side <= 0) return out;
  // Arcs become curves as fine as this scale asks; the paths keep view-box units.
  auto scratch = Cairo::Context::create(Cairo::ImageSurface::create(Cairo::FORMAT_A8, 1, 1));
  scratch->scale(16, 16);
  reader.read(scratch, [&](bool fill) {
    out.shapes.push_back({{cairo_copy_path(scratch->cobj()), &cairo_path_destroy}, fill});
  });
  return out;
}

// Each glyph is read from its file once; glyphs are drawn on the UI thread only.
const ReadGlyph& readOnce(Glyph glyph) {
  static std::map<Glyph, ReadGlyph> read;
  auto it = read.find(glyph);
  if (it == read.end()) it = read.emplace(glyph, readGlyph(glyph)).first;
  return it->second;
}

}  // namespace

namespace {

// The glyph's drawing steps in turn: a filled shape is a fill and then a
// stroke, any other a stroke.
template <class Step>
void eachStep(const ReadGlyph& read, Step step) {
  for (const ReadGlyph::Shape& shape : read.shapes) {
    if (shape.fill) step(shape.path.get(), true);
    step(shape.path.get(), false);
  }
}

// One step on `cr`, in its source, with the hall's stroke.
void runStep(cairo_t* cr, const cairo_path_t* path, bool fill) {
  cairo_set_line_width(cr, kit::icon::STROKE);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_new_path(cr);
  cairo_append_path(cr, path);
  if (fill) {
    cairo_fill(cr);
  } else {
    cairo_stroke(cr);
  }
}

// A glyph at one size and one place on the pixel grid of one kind of
// surface: each drawing step's coverage, so that the ink stays a source
// like any other. Stroking the glyph's curves in software cost more than the
// rest of an icon's frame; painting a mask costs next to nothing.
struct MaskKey {
  Glyph glyph;
  double side;    // in device pixels
  double fx, fy;  // where the glyph's corner falls within its pixel
  double kx, ky;  // the surface's device scale
  cairo_surface_type_t type;
  const void* device;  // the masks are kept on the surface's own device
  cairo_antialias_t antialias;
  auto operator<=>(const MaskKey&) const = default;
};

struct GlyphMasks {
  int margin = 0;  // device pixels each mask reaches beyond the glyph's corner
  std::vector<std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>> steps;
};

// A few glyphs at a few sizes, in a few inks' worth of places: full, it is
// emptied rather than picking what to drop.
constexpr std::size_t MASKS_KEPT = 256;
// Larger glyphs are drawn as they are: rare, and their masks would be big.
constexpr double MASK_SIDE_MAX = 256;

std::map<MaskKey, GlyphMasks>& masksKept() {
  static std::map<MaskKey, GlyphMasks> kept;
  return kept;
}

GlyphMasks makeMasks(cairo_surface_t* target, const ReadGlyph& read, const MaskKey& key) {
  GlyphMasks out;
  // Half the stroke, its round caps and joins, and a pixel for the edge.
  out.margin = static_cast<int>(std::ceil(kit::icon::STROKE / 2 * key.side / read.side)) + 1;
  const double w = std::ceil(key.fx + key.side) + 2 * out.margin;
  const double h = std::ceil(key.fy + key.side) + 2 * out.margin;
  eachStep(read, [&](const cairo_path_t* path, bool fill) {
    // A similar surface keeps the mask where the target's pixels are (the
    // X server's for a window); its size is asked in the target's units.
    cairo_surface_t* mask = cairo_surface_create_similar(target, CAIRO_CONTENT_ALPHA,
                                                         static_cast<int>(std::ceil(w / key.kx)),
                                                         static_cast<int>(std::ceil(h / key.ky)));
    cairo_t* cr = cairo_create(mask);
    cairo_set_antialias(cr, key.antialias);
    cairo_scale(cr, 1 / key.kx, 1 / key.ky);
    cairo_translate(cr, out.margin + key.fx, out.margin + key.fy);
    cairo_scale(cr, key.side / read.side, key.side / read.side);
    runStep(cr, path, fill);
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    out.steps.emplace_back(mask, &cairo_surface_destroy);
  });
  return out;
}

}  // namespace

void strokeGlyph(const Cairo::RefPtr<Cairo::Context>& cr, Glyph glyph, double x, double y,
                 double side, const Gdk::RGBA& ink) {
  const ReadGlyph& read = readOnce(glyph);
  if (read.side <= 0) return;
  cr->save();
  cr->translate(x, y);
  cr->scale(side / read.side, side / read.side);
  // The glyphs say `currentColor` and a stroke width of 2: the context's ink
  // and the hall's stroke take their place.
  Gdk::Cairo::set_source_rgba(cr, ink);
  eachStep(read, [&](const cairo_path_t* path, bool fill) { runStep(cr->cobj(), path, fill); });
  cr->restore();
}

void drawGlyph(const Cairo::RefPtr<Cairo::Context>& cr, Glyph glyph, double x, double y,
               double side, const Gdk::RGBA& ink) {
  const ReadGlyph& read = readOnce(glyph);
  if (read.side <= 0) return;
  cairo_t* c = cr->cobj();
  cairo_surface_t* target = cairo_get_group_target(c);
  // Where the glyph falls on the target's pixels: the context's matrix, then
  // the surface's own scale and offset.
  double kx = 1, ky = 1, offX = 0, offY = 0;
  cairo_surface_get_device_scale(target, &kx, &ky);
  cairo_surface_get_device_offset(target, &offX, &offY);
  double ox = x, oy = y, ax = x + side, ay = y, bx = x, by = y + side;
  cairo_user_to_device(c, &ox, &oy);
  cairo_user_to_device(c, &ax, &ay);
  cairo_user_to_device(c, &bx, &by);
  // Masks fit a glyph standing upright, as square in pixels as in units.
  if (ay != oy || bx != ox || by - oy != ax - ox || kx != ky) {
    strokeGlyph(cr, glyph, x, y, side, ink);
    return;
  }
  const double ds = (ax - ox) * kx;
  if (!(ds > 0) || ds > MASK_SIDE_MAX) {
    strokeGlyph(cr, glyph, x, y, side, ink);
    return;
  }
  const double px = ox * kx + offX, py = oy * ky + offY;
  const MaskKey key{glyph,
                    ds,
                    px - std::floor(px),
                    py - std::floor(py),
                    kx,
                    ky,
                    cairo_surface_get_type(target),
                    cairo_surface_get_device(target),
                    cairo_get_antialias(c)};
  auto& kept = masksKept();
  auto it = kept.find(key);
  if (it != kept.end() &&
      cairo_surface_status(it->second.steps.front().get()) != CAIRO_STATUS_SUCCESS) {
    kept.erase(it);
    it = kept.end();
  }
  if (it == kept.end()) {
    GlyphMasks masks = makeMasks(target, read, key);
    if (masks.steps.empty()) return;
    if (kept.size() >= MASKS_KEPT) kept.clear();
    it = kept.emplace(key, std::move(masks)).first;
  }
  const GlyphMasks& masks = it->second;
  // The masks' pixels on the target's: the glyph's corner pixel, less the margin.
  cr->save();
  cairo_identity_matrix(c);
  const double mx = (std::floor(px) - masks.margin - offX) / kx;
  const double my = (std::floor(py) - masks.margin - offY) / ky;
  Gdk::Cairo::set_source_rgba(cr, ink);
  for (const auto& mask : masks.steps) cairo_mask_surface(c, mask.get(), mx, my);
  cr->restore();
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
  if (!fontPx_) fontPx_ = fontPx(const_cast<Icon*>(this)->get_style_context());
  return static_cast<int>(std::lround(*fontPx_ * textScale_));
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
  // Any restyle of a surrounding box reaches every icon in it; only a new
  // text size changes what an icon without a size of its own measures.
  const std::optional<double> before = fontPx_;
  fontPx_.reset();
  if (size_) return;
  if (before && fontPx(get_style_context()) == *before) {
    fontPx_ = before;
    return;
  }
  queue_resize();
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
