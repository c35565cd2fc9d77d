#include "ui/error_boundary.hpp"

#include <glibmm/exceptionhandler.h>
#include <glibmm/main.h>

#include "ui/state_style.hpp"
#include "ui/strings.hpp"

namespace velto::ui {

ErrorBoundary::ErrorBoundary(Builder content, std::function<void(std::exception_ptr)> onError)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      builder_(std::move(content)),
      onError_(std::move(onError)) {
  build();
}

ErrorBoundary::~ErrorBoundary() {
  pending_.disconnect();
}

void ErrorBoundary::setResetKeys(std::vector<std::string> keys) {
  const bool changed = keys != keys_;
  keys_ = std::move(keys);
  if (changed && failure_) retry();
}

void ErrorBoundary::setOnReload(std::function<void()> onReload) {
  onReload_ = std::move(onReload);
}

void ErrorBoundary::setOnError(std::function<void(std::exception_ptr)> onError) {
  onError_ = std::move(onError);
}

void ErrorBoundary::build() {
  std::unique_ptr<Gtk::Widget> widget;
  try {
    widget = builder_();
  } catch (...) {
    fail(std::current_exception());
    return;
  }
  if (!widget) return;
  content_ = std::move(widget);
  pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
  content_->show();
}

void ErrorBoundary::fail(std::exception_ptr failure) {
  if (failure_) return;
  failure_ = std::move(failure);
  if (content_) {
    remove(*content_);
    content_.reset();
  }
  showCrash();
  if (onError_) onError_(failure_);
}

void ErrorBoundary::showCrash() {
  crash_ = std::make_unique<SurfaceState>(Glyph::TriangleAlert, css::STATE_ICON_ERR, S.crashed);
  crash_->setAlert(true);
  reload_ = std::make_unique<Button>(S.reload, ButtonVariant::Primary);
  reload_->set_halign(Gtk::ALIGN_CENTER);
  reload_->signalPress().connect([this] {
    retry();
    if (onReload_) onReload_();
  });
  crash_->pack_start(*reload_, Gtk::PACK_SHRINK);
  reload_->show();
  pack_start(*crash_, Gtk::PACK_EXPAND_WIDGET);
  crash_->show();
}

void ErrorBoundary::retry() {
  if (!failure_) return;
  failure_ = nullptr;
  // The button that called us may be inside the crash state: it goes later.
  if (crash_) {
    remove(*crash_);
    auto gone = std::shared_ptr<SurfaceState>(crash_.release());
    auto goneButton = std::shared_ptr<Button>(reload_.release());
    Glib::signal_idle().connect_once([gone, goneButton] {});
  }
  build();
}

bool ErrorBoundary::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // gtkmm hands an exception thrown in a child's draw to the exception
  // handlers instead of letting it through; while our children draw, ours
  // is the first of them and takes it.
  std::exception_ptr caught;
  sigc::connection handler =
      Glib::add_exception_handler([&caught] { caught = std::current_exception(); });
  const bool result = Gtk::Box::on_draw(cr);
  handler.disconnect();
  if (caught && !failure_) {
    // Not in the middle of a draw: the content goes away from the main loop.
    pending_.disconnect();
    pending_ = Glib::signal_idle().connect([this, caught] {
      fail(caught);
      return false;
    });
  }
  return result;
}

}  // namespace velto::ui
