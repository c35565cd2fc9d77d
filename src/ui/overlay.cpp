#include "ui/overlay.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/textview.h>

#include <algorithm>

#include "ui/tokens.hpp"

namespace velto::ui {

namespace {

// The one piece of process-wide state the kit keeps: which layers are open.
std::vector<ModalLayer*>& layerStack() {
  static std::vector<ModalLayer*> layers;
  return layers;
}

constexpr const char* HOST_KEY = "velto-layer-host";
constexpr const char* SUSPEND_KEY = "velto-suspend-layers";

void collect(Gtk::Widget& widget, std::vector<Gtk::Widget*>& out) {
  if (!widget.get_visible() || !widget.is_sensitive()) return;
  if (widget.get_can_focus()) out.push_back(&widget);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    // Children in the order they are drawn, top to bottom and left to right.
    std::vector<Gtk::Widget*> children = container->get_children();
    std::stable_sort(children.begin(), children.end(), [](Gtk::Widget* a, Gtk::Widget* b) {
      const Gtk::Allocation pa = a->get_allocation();
      const Gtk::Allocation pb = b->get_allocation();
      if (pa.get_y() != pb.get_y()) return pa.get_y() < pb.get_y();
      return pa.get_x() < pb.get_x();
    });
    for (Gtk::Widget* child : children) collect(*child, out);
  }
}

bool isInside(Gtk::Widget* widget, Gtk::Widget& ancestor) {
  for (Gtk::Widget* w = widget; w; w = w->get_parent()) {
    if (w == &ancestor) return true;
  }
  return false;
}

}  // namespace

const std::vector<ModalLayer*>& modalLayerStack() {
  return layerStack();
}

// ------------------------------------------------------------ layer host ---

LayerHost::LayerHost() {
  set_data(HOST_KEY, this);
}

LayerHost::~LayerHost() {
  key_.disconnect();
}

LayerHost* LayerHost::of(Gtk::Widget& widget) {
  for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    if (auto* host = static_cast<LayerHost*>(w->get_data(HOST_KEY))) return host;
  }
  return nullptr;
}

void LayerHost::on_hierarchy_changed(Gtk::Widget* previous) {
  Gtk::Overlay::on_hierarchy_changed(previous);
  key_.disconnect();
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    // Before the window hands the key to the focus: the top layer sees it first.
    key_ = window->signal_key_press_event().connect(sigc::mem_fun(*this, &LayerHost::onKey), false);
  }
}

bool LayerHost::onKey(GdkEventKey* event) {
  const std::vector<ModalLayer*>& layers = layerStack();
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    if (LayerHost::of((*it)->scrim()) == this) return (*it)->handleKey(event);
  }
  return false;
}

// --------------------------------------------------------- suspend layers ---

SuspendLayers::SuspendLayers() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  set_data(SUSPEND_KEY, this);
}

SuspendLayers::~SuspendLayers() {
  for (ModalLayer* layer : layers_) layer->region_ = nullptr;
}

SuspendLayers* SuspendLayers::of(Gtk::Widget& widget) {
  for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    if (auto* region = static_cast<SuspendLayers*>(w->get_data(SUSPEND_KEY))) return region;
  }
  return nullptr;
}

void SuspendLayers::setSuspended(bool suspended) {
  suspended_ = suspended;
  // A copy: closing a layer changes the list.
  const std::vector<ModalLayer*> layers = layers_;
  for (ModalLayer* layer : layers) {
    if (std::find(layers_.begin(), layers_.end(), layer) == layers_.end()) continue;
    if (suspended) {
      layer->suspend();
    } else {
      layer->resume();
    }
  }
}

// ----------------------------------------------------------- modal layer ---

ModalLayer::ModalLayer(Gtk::Widget& box, std::function<void()> onClose)
    : box_(box), onClose_(std::move(onClose)) {
  scrim_.set_visible_window(true);
  scrim_.set_app_paintable(true);
  scrim_.add(box_);
  scrim_.signal_draw().connect(sigc::mem_fun(*this, &ModalLayer::drawScrim), false);
  scrim_.signal_button_press_event().connect(sigc::mem_fun(*this, &ModalLayer::onScrimPress),
                                             false);
  scrim_.add_events(Gdk::BUTTON_PRESS_MASK);
  box_.set_can_focus(true);
  setPlacement(LayerPlacement::Centre);
}

ModalLayer::~ModalLayer() {
  hide();
  scrim_.remove();
}

void ModalLayer::setPlacement(LayerPlacement placement) {
  placement_ = placement;
  // A dialog keeps 16 px free at every edge; a sheet stands against its edge.
  const int margin = placement == LayerPlacement::Centre ? space::S_4 : 0;
  box_.set_margin_start(margin);
  box_.set_margin_end(margin);
  box_.set_margin_top(margin);
  box_.set_margin_bottom(margin);
  switch (placement) {
    case LayerPlacement::Centre:
      box_.set_halign(Gtk::ALIGN_CENTER);
      box_.set_valign(Gtk::ALIGN_CENTER);
      break;
    case LayerPlacement::Right:
      box_.set_halign(Gtk::ALIGN_END);
      box_.set_valign(Gtk::ALIGN_FILL);
      break;
    case LayerPlacement::Bottom:
      box_.set_halign(Gtk::ALIGN_FILL);
      box_.set_valign(Gtk::ALIGN_END);
      break;
  }
}

bool ModalLayer::show(Gtk::Widget& anchor) {
  if (host_) return true;
  LayerHost* host = LayerHost::of(anchor);
  if (!host) return false;
  if (!open_) {
    open_ = true;
    region_ = SuspendLayers::of(anchor);
    if (region_) region_->layers_.push_back(this);
  }
  // Drawn while its region is suspended: not shown, and asked (again) to close.
  if (region_ && region_->suspended()) {
    if (onClose_) onClose_();
    return true;
  }
  present(*host);
  return true;
}

void ModalLayer::present(LayerHost& host) {
  host_ = &host;
  layerStack().push_back(this);
  auto* window = dynamic_cast<Gtk::Window*>(host.get_toplevel());
  opener_ = window ? window->get_focus() : nullptr;
  if (opener_) opener_->add_destroy_notify_callback(this, &ModalLayer::openerGone);
  host.add_overlay(scrim_);
  scrim_.show_all();
  focusFirst();
}

void ModalLayer::suspend() {
  // Off the stack and out of sight, focus back; the owner is asked to close.
  if (host_) withdraw();
  if (onClose_) onClose_();
}

void ModalLayer::resume() {
  // The owner kept it open through the suspension: it is shown again.
  if (!open_ || host_) return;
  if (LayerHost* host = region_ ? LayerHost::of(*region_) : nullptr) {
    present(*host);
  } else if (onClose_) {
    onClose_();
  }
}

void ModalLayer::askAgain() {
  if (suspended() && onClose_) onClose_();
}

void ModalLayer::hide() {
  open_ = false;
  leaveRegion();
  if (host_) withdraw();
}

void ModalLayer::leaveRegion() {
  if (!region_) return;
  auto& layers = region_->layers_;
  layers.erase(std::remove(layers.begin(), layers.end(), this), layers.end());
  region_ = nullptr;
}

void ModalLayer::withdraw() {
  auto& layers = layerStack();
  layers.erase(std::remove(layers.begin(), layers.end(), this), layers.end());
  static_cast<Gtk::Container*>(host_)->remove(scrim_);
  host_ = nullptr;
  // Back to whoever had the focus, if it is still on screen.
  if (opener_) {
    Gtk::Widget* opener = opener_;
    forgetOpener();
    if (opener->get_mapped() && opener->is_sensitive()) opener->grab_focus();
  }
}

bool ModalLayer::top() const {
  return !layerStack().empty() && layerStack().back() == this;
}

void ModalLayer::forgetOpener() {
  if (!opener_) return;
  opener_->remove_destroy_notify_callback(this);
  opener_ = nullptr;
}

void* ModalLayer::openerGone(void* self) {
  static_cast<ModalLayer*>(self)->opener_ = nullptr;
  return nullptr;
}

std::vector<Gtk::Widget*> ModalLayer::focusables() {
  std::vector<Gtk::Widget*> out;
  collect(box_, out);
  out.erase(std::remove(out.begin(), out.end(), &box_), out.end());
  return out;
}

void ModalLayer::focusFirst() {
  const std::vector<Gtk::Widget*> all = focusables();
  for (Gtk::Widget* w : all) {
    if (dynamic_cast<Gtk::Entry*>(w) || dynamic_cast<Gtk::ComboBox*>(w)) {
      w->grab_focus();
      return;
    }
  }
  // The primary action, when it is there to take it (enabled and shown).
  if (primary_ && std::find(all.begin(), all.end(), primary_) != all.end()) {
    primary_->grab_focus();
    return;
  }
  if (!all.empty()) {
    all.front()->grab_focus();
    return;
  }
  box_.grab_focus();
}

void ModalLayer::tab(bool backwards) {
  const std::vector<Gtk::Widget*> all = focusables();
  if (all.empty()) {
    box_.grab_focus();
    return;
  }
  auto* window = dynamic_cast<Gtk::Window*>(box_.get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  auto at = std::find(all.begin(), all.end(), focus);
  if (at == all.end()) {
    (backwards ? all.back() : all.front())->grab_focus();
    return;
  }
  const auto index = at - all.begin();
  const auto n = static_cast<std::ptrdiff_t>(all.size());
  all[static_cast<size_t>((index + (backwards ? n - 1 : 1)) % n)]->grab_focus();
}

bool ModalLayer::handleKey(GdkEventKey* event) {
  switch (event->keyval) {
    case GDK_KEY_Escape:
      // One Escape is one layer: the top one.
      if (top() && onClose_) onClose_();
      return true;
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab:
      tab(event->keyval == GDK_KEY_ISO_Left_Tab || (event->state & GDK_SHIFT_MASK));
      return true;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return onEnter_ ? onEnter_(event) : false;
    default:
      break;
  }
  return false;
}

bool ModalLayer::onScrimPress(GdkEventButton* event) {
  // The press stops here: a layer under this one never takes it.
  // A press that a widget of the box took first comes up from there; one on
  // the scrim's own window is measured against the box, which sits in it.
  GtkWidget* target = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event));
  const Gtk::Allocation box = box_.get_allocation();
  const bool inside = target != GTK_WIDGET(scrim_.gobj()) ||
                      (event->x >= box.get_x() && event->x < box.get_x() + box.get_width() &&
                       event->y >= box.get_y() && event->y < box.get_y() + box.get_height());
  if (inside) return false;
  if (scrimCloses_) {
    if (onClose_) onClose_();
    return true;
  }
  auto* window = dynamic_cast<Gtk::Window*>(box_.get_toplevel());
  if (!window || !isInside(window->get_focus(), box_)) box_.grab_focus();
  return true;
}

bool ModalLayer::drawScrim(const Cairo::RefPtr<Cairo::Context>& cr) {
  const Rgba& c = color::SCRIM;
  cr->set_source_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.alpha);
  cr->paint();
  return false;
}

}  // namespace velto::ui
