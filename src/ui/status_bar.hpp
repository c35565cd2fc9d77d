#pragma once

// `StatusBar`: the dark rail at the top of every paired screen, where the
// system's state lives and nowhere else. The status frame decides what it
// says; the bar draws it and folds its parts by its own width.

#include <glibmm/extraclassinit.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/executor.hpp"
#include "ui/attention.hpp"
#include "ui/button.hpp"
#include "ui/connection_light.hpp"
#include "ui/icons.hpp"
#include "ui/send_state.hpp"
#include "ui/state_words.hpp"

namespace velto::ui {

// What the bar shows in place of its context.
struct StatusNotice {
  Tone tone = Tone::Warn;  // Warn or Err
  Glib::ustring message;
  // One control closing the row, at its full 48 px; the caller owns it.
  Gtk::Widget* action = nullptr;
  // How many lower-priority notices wait behind this one.
  int more = 0;
  // Opens the whole text and every waiting notice.
  std::function<void()> onOpen;
  std::string id;
  std::optional<Glyph> icon;
};

// The brand mark: a square split at 135°, blue upper left, red lower right.
class BrandMark : public Gtk::DrawingArea {
 public:
  BrandMark(int side, int radius, int ring);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  int side_;
  int radius_;
  int ring_;
};

// The notice box: icon, message, "+N", action.
class NoticeBox : public Glib::ExtraClassInit, public Gtk::Box {
 public:
  NoticeBox();

  void set(const StatusNotice& notice);
  void setCompact(bool compact);

  ButtonControl& message() { return message_; }
  ButtonControl& more() { return more_; }
  const Icon& icon() const { return icon_; }
  const Gtk::Label& messageLabel() const { return messageLabel_; }
  const Gtk::Label& moreLabel() const { return moreLabel_; }

 private:
  bool drawDisc(const Cairo::RefPtr<Cairo::Context>& cr);

  Icon icon_;
  ButtonControl message_;
  Gtk::Label messageLabel_;
  ButtonControl more_;
  Gtk::Label moreLabel_;
  Gtk::Widget* action_ = nullptr;
  std::function<void()> onOpen_;
};

class StatusBar : public Gtk::Container {
 public:
  explicit StatusBar(platform::Executor& clock);
  ~StatusBar() override;

  void setWho(const Glib::ustring& who);
  // Tapping `who` calls this (it opens the device sheet); none makes it plain text.
  void setOnWho(std::function<void()> onWho);
  void setDebug(bool debug);
  // Pango markup; words in <b> are emphasised.
  void setContext(const Glib::ustring& markup);
  void setNotice(std::optional<StatusNotice> notice);
  void setSend(int sending, int saved);
  void setLight(LightState state);

  // The bar's folding as it last laid itself out.
  const BarFolding& folding() const { return folding_; }
  bool debug() const { return debug_; }
  bool hasNotice() const { return notice_.has_value(); }

  Gtk::Widget& whoWidget();
  const Gtk::Label& whoLabel() const { return whoLabel_; }
  const Icon& whoIcon() const { return whoIcon_; }
  NoticeBox& noticeBox() { return noticeBox_; }
  SendState& send() { return send_; }
  ConnectionLight& light() { return light_; }
  const Gtk::Label& context() const { return context_; }
  const BrandMark& brand() const { return brand_; }
  const Gtk::DrawingArea& separator() const { return separator_; }
  const Attention& glow() const { return *glow_; }

 protected:
  GType child_type_vfunc() const override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void applyFolding(const BarFolding& folding);
  void refreshWho();
  // After who turned between plain text and a button: its content follows.
  void moveWho(Gtk::Widget& before);
  void place(Gtk::Widget& child, int x, int width, int height, int dy = 0);
  int windowWidth(int fallback) const;
  std::vector<Gtk::Widget*> parts();

  BrandMark brand_;
  ButtonControl whoButton_;
  Gtk::Box whoPlain_;
  Gtk::Box whoContent_;
  Icon whoBug_;
  Icon whoIcon_;
  Gtk::Label whoLabel_;
  Icon whoChevron_;
  Gtk::DrawingArea separator_;
  Gtk::Label context_;
  NoticeBox noticeBox_;
  SendState send_;
  ConnectionLight light_;
  std::unique_ptr<Attention> glow_;

  Glib::ustring who_;
  std::function<void()> onWho_;
  bool debug_ = false;
  std::optional<StatusNotice> notice_;
  // What the glow compares: the notice's id, else its tone; none without one.
  std::string noticeKey_;
  BarFolding folding_;
  bool folded_ = false;
};

}  // namespace velto::ui
