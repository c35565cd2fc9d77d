#pragma once

// `ErrorBoundary`: guards a screen's content, never the status bar. Content
// that throws while it is built or drawn is replaced by the crash state; the
// boundary builds it again when its reset keys change or when the person
// presses "Načíst znovu".

#include <gtkmm/box.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/button.hpp"
#include "ui/states.hpp"

namespace velto::ui {

class ErrorBoundary : public Gtk::Box {
 public:
  using Builder = std::function<std::unique_ptr<Gtk::Widget>()>;

  // `onError` is given here too, so a failure of the first build is told.
  explicit ErrorBoundary(Builder content, std::function<void(std::exception_ptr)> onError = {});
  ~ErrorBoundary() override;

  // Any change tries the content again while it has failed (the frame passes
  // the log position, so the next event retries the screen).
  void setResetKeys(std::vector<std::string> keys);
  // The button clears the failure and calls this; without it, the button
  // only tries the content again.
  void setOnReload(std::function<void()> onReload);
  // Told once per failure.
  void setOnError(std::function<void(std::exception_ptr)> onError);

  bool failed() const { return static_cast<bool>(failure_); }
  Gtk::Widget* content() { return content_.get(); }
  SurfaceState* crashState() { return crash_.get(); }
  Button* reloadButton() { return reload_.get(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void build();
  void fail(std::exception_ptr failure);
  void showCrash();
  void retry();

  Builder builder_;
  std::vector<std::string> keys_;
  std::function<void()> onReload_;
  std::function<void(std::exception_ptr)> onError_;
  std::exception_ptr failure_;
  std::unique_ptr<Gtk::Widget> content_;
  std::unique_ptr<SurfaceState> crash_;
  std::unique_ptr<Button> reload_;
  sigc::connection pending_;
};

}  // namespace velto::ui
