#pragma once

// The modal layers: everything that opens over a screen. A `LayerHost` fills
// the window and holds the screen; a `ModalLayer` opened inside it stands over
// a scrim that covers the whole window, takes the focus and gives it back.
// The one process-wide stack of open layers decides which of them answers
// Escape: only the top one.

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>

#include <functional>
#include <vector>

namespace velto::ui {

class ModalLayer;

// The open layers, oldest first.
const std::vector<ModalLayer*>& modalLayerStack();

// Fills the window: the screen as its one child, the layers over it. Keys
// reach the top layer first.
class LayerHost : public Gtk::Overlay {
 public:
  LayerHost();
  ~LayerHost() override;

  // The host a widget stands in; none outside one.
  static LayerHost* of(Gtk::Widget& widget);

 protected:
  void on_hierarchy_changed(Gtk::Widget* previous) override;

 private:
  bool onKey(GdkEventKey* event);

  sigc::connection key_;
};

// Wraps a region of the screen. While suspended, no layer opened inside it is
// shown, and each open one is asked to close, as Escape would ask, so nothing
// in it is ever confirmed (the frame suspends the working surface while the
// device cannot store anything). A layer whose owner kept it open (a dialog
// busy with its work) waits unseen and is asked again whenever it would be
// drawn; if the region comes back first, it is shown again.
class SuspendLayers : public Gtk::Box {
 public:
  SuspendLayers();
  ~SuspendLayers() override;

  void setSuspended(bool suspended);
  bool suspended() const { return suspended_; }
  // The region `widget` stands in; none outside one.
  static SuspendLayers* of(Gtk::Widget& widget);

 private:
  friend class ModalLayer;
  bool suspended_ = false;
  // The layers open inside, shown or waiting, in the order they opened.
  std::vector<ModalLayer*> layers_;
};

// How a layer places its box over the scrim.
enum class LayerPlacement { Centre, Right, Bottom };

// One layer: a scrim over the whole host with the layer's box on it. The
// owner builds the box; the layer shows it, traps the focus in it and asks
// the owner to close (`onClose`) on Escape or, when `scrimCloses`, on a tap
// beside the box.
class ModalLayer {
 public:
  ModalLayer(Gtk::Widget& box, std::function<void()> onClose);
  ~ModalLayer();
  ModalLayer(const ModalLayer&) = delete;
  ModalLayer& operator=(const ModalLayer&) = delete;

  // Opens the layer over the host `anchor` stands in; false where there is
  // none. Inside a suspended region it is asked to close instead, each time.
  bool show(Gtk::Widget& anchor);
  void hide();
  bool shown() const { return host_ != nullptr; }
  // Open inside a suspended region: not drawn, and asked to close.
  bool suspended() const { return open_ && !host_; }
  bool open() const { return open_; }
  // Asks the owner to close again while suspended; a busy owner that
  // ignored the last request calls it once its work settled.
  void askAgain();
  bool top() const;

  void setPlacement(LayerPlacement placement);
  void setScrimCloses(bool closes) { scrimCloses_ = closes; }
  // The layer's primary action: it takes the first focus when nothing asks
  // for it sooner.
  void setPrimary(Gtk::Widget* primary) { primary_ = primary; }
  // Enter that the layer itself did not handle; true when it was used.
  void setOnEnter(std::function<bool(GdkEventKey*)> onEnter) { onEnter_ = std::move(onEnter); }

  Gtk::EventBox& scrim() { return scrim_; }
  Gtk::Widget& box() { return box_; }

  // The layer's part of the host's key handling.
  bool handleKey(GdkEventKey* event);

  // The focusable things inside the layer, in reading order.
  std::vector<Gtk::Widget*> focusables();

 private:
  friend class SuspendLayers;
  void present(LayerHost& host);
  void withdraw();
  void suspend();
  void resume();
  void leaveRegion();
  void focusFirst();
  void tab(bool backwards);
  bool onScrimPress(GdkEventButton* event);
  bool drawScrim(const Cairo::RefPtr<Cairo::Context>& cr);
  void forgetOpener();
  static void* openerGone(void* self);

  Gtk::Widget& box_;
  std::function<void()> onClose_;
  Gtk::EventBox scrim_;
  LayerHost* host_ = nullptr;
  bool open_ = false;
  // The region it opened in, while it is open.
  SuspendLayers* region_ = nullptr;
  Gtk::Widget* opener_ = nullptr;
  Gtk::Widget* primary_ = nullptr;
  std::function<bool(GdkEventKey*)> onEnter_;
  LayerPlacement placement_ = LayerPlacement::Centre;
  bool scrimCloses_ = false;
};

}  // namespace velto::ui
