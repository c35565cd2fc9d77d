#pragma once

// The hall's glyphs: the Lucide line icons the program uses, compiled into
// its resources. A glyph is named by its enumerator, so a misspelt icon does
// not compile; the build reads this very list to pick the files.

#include <cairomm/context.h>
#include <gdkmm/rgba.h>
#include <glibmm/extraclassinit.h>
#include <gtkmm/widget.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velto::ui {

// Enumerator, then the glyph's Lucide file name.
#define VELTO_GLYPHS(GLYPH)                    \
  GLYPH(ArrowLeft, "arrow-left")               \
  GLYPH(ArrowRight, "arrow-right")             \
  GLYPH(Ban, "ban")                            \
  GLYPH(Bug, "bug")                            \
  GLYPH(CalendarCheck, "calendar-check")       \
  GLYPH(Check, "check")                        \
  GLYPH(CheckCheck, "check-check")             \
  GLYPH(ChevronDown, "chevron-down")           \
  GLYPH(ChevronRight, "chevron-right")         \
  GLYPH(CircleAlert, "circle-alert")           \
  GLYPH(CircleCheck, "circle-check")           \
  GLYPH(CircleDashed, "circle-dashed")         \
  GLYPH(CircleOff, "circle-off")               \
  GLYPH(CircleX, "circle-x")                   \
  GLYPH(ClipboardCheck, "clipboard-check")     \
  GLYPH(Clock, "clock")                        \
  GLYPH(CloudUpload, "cloud-upload")           \
  GLYPH(Columns2, "columns-2")                 \
  GLYPH(CornerDownLeft, "corner-down-left")    \
  GLYPH(Database, "database")                  \
  GLYPH(Delete, "delete")                      \
  GLYPH(Diff, "diff")                          \
  GLYPH(Eye, "eye")                            \
  GLYPH(Flag, "flag")                          \
  GLYPH(Gavel, "gavel")                        \
  GLYPH(Hourglass, "hourglass")                \
  GLYPH(Inbox, "inbox")                        \
  GLYPH(Info, "info")                          \
  GLYPH(KeyRound, "key-round")                 \
  GLYPH(Keyboard, "keyboard")                  \
  GLYPH(List, "list")                          \
  GLYPH(ListChecks, "list-checks")             \
  GLYPH(LoaderCircle, "loader-circle")         \
  GLYPH(Lock, "lock")                          \
  GLYPH(LockOpen, "lock-open")                 \
  GLYPH(MapPin, "map-pin")                     \
  GLYPH(Megaphone, "megaphone")                \
  GLYPH(Minus, "minus")                        \
  GLYPH(PauseCircle, "pause-circle")           \
  GLYPH(Pencil, "pencil")                      \
  GLYPH(PencilLine, "pencil-line")             \
  GLYPH(Plus, "plus")                          \
  GLYPH(QrCode, "qr-code")                     \
  GLYPH(Repeat2, "repeat-2")                   \
  GLYPH(ScanLine, "scan-line")                 \
  GLYPH(ScrollText, "scroll-text")             \
  GLYPH(Search, "search")                      \
  GLYPH(Send, "send")                          \
  GLYPH(ServerCrash, "server-crash")           \
  GLYPH(Settings2, "settings-2")               \
  GLYPH(ShieldAlert, "shield-alert")           \
  GLYPH(SkipForward, "skip-forward")           \
  GLYPH(TabletSmartphone, "tablet-smartphone") \
  GLYPH(TriangleAlert, "triangle-alert")       \
  GLYPH(Trophy, "trophy")                      \
  GLYPH(Undo2, "undo-2")                       \
  GLYPH(Unlink, "unlink")                      \
  GLYPH(Unplug, "unplug")                      \
  GLYPH(UserCog, "user-cog")                   \
  GLYPH(UserRoundCheck, "user-round-check")    \
  GLYPH(UserRoundCog, "user-round-cog")        \
  GLYPH(UserRoundX, "user-round-x")            \
  GLYPH(Users, "users")                        \
  GLYPH(Wifi, "wifi")                          \
  GLYPH(WifiOff, "wifi-off")                   \
  GLYPH(X, "x")

enum class Glyph {
#define VELTO_GLYPH_ENUM(name, file) name,
  VELTO_GLYPHS(VELTO_GLYPH_ENUM)
#undef VELTO_GLYPH_ENUM
};

inline constexpr std::array ALL_GLYPHS{
#define VELTO_GLYPH_VALUE(name, file) Glyph::name,
    VELTO_GLYPHS(VELTO_GLYPH_VALUE)
#undef VELTO_GLYPH_VALUE
};

// "arrow-left" and so on.
std::string_view glyphFileName(Glyph glyph);
// The glyph of a file name a logic module gives ("wifi-off"); none when the
// program does not carry it.
std::optional<Glyph> glyphNamed(std::string_view name);

// Where the glyph sits in the program's resources.
std::string glyphResource(Glyph glyph);

// Draws the glyph into the square at (x, y) of `side` px, in `ink`, with the
// hall's stroke width. Throws Glib::Error when the resource cannot be read.
// An upright glyph is painted through masks kept per size, place within the
// pixel and kind of surface, stroked once; any other is stroked as it is.
void drawGlyph(const Cairo::RefPtr<Cairo::Context>& cr, Glyph glyph, double x, double y,
               double side, const Gdk::RGBA& ink);
// The same glyph stroked straight onto `cr`, as the masks are made.
void strokeGlyph(const Cairo::RefPtr<Cairo::Context>& cr, Glyph glyph, double x, double y,
                 double side, const Gdk::RGBA& ink);

// A glyph on the text's line, in the colour of the text around it. It never
// takes focus, never shrinks and is hidden from assistive technology: the
// word beside it carries the meaning.
class Icon : public Glib::ExtraClassInit, public Gtk::Widget {
 public:
  // Without a size the glyph is `kit::icon::TEXT_SCALE` times the text size.
  explicit Icon(Glyph glyph, std::optional<int> sizePx = std::nullopt);

  void setGlyph(Glyph glyph);
  Glyph glyph() const { return glyph_; }
  void setSize(std::optional<int> sizePx);
  // The side as a share of the surrounding text size, when no size is given.
  void setTextScale(double scale);
  int side() const;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_style_updated() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Glyph glyph_;
  std::optional<int> size_;
  double textScale_;
  // The text size around it, read once per style: asking GTK for the font at
  // every size request and every draw costs more than the drawing.
  mutable std::optional<double> fontPx_;
};

}  // namespace velto::ui
