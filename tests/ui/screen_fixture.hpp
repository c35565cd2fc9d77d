#pragma once

// A role's screen in a real window inside the status report, over a real live
// client that talks to a scripted server on the virtual clock. The server
// takes every command (or refuses the next one with the fixture's refusal),
// and the test moves its log to make the screen read again.

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <string>
#include <vector>

#include "live/client_fixture.hpp"
#include "screens/status_report.hpp"
#include "ui/button.hpp"
#include "ui/layout.hpp"
#include "ui/overlay.hpp"
#include "ui/theme.hpp"
#include "ui/tokens.hpp"
#include "ui_support.hpp"

namespace velto::testing {

class ScreenFixture : public ::testing::Test {
 protected:
  // `refusal`: the 422 body the server answers a command with while
  // `refuseNext_`.
  explicit ScreenFixture(std::string refusal) {
    window_.get_style_context()->add_class(ui::css::PAGE);
    window_.add(host_);
    host_.add(page_);
    page_.pack_start(report_, Gtk::PACK_EXPAND_WIDGET);
    harness_.http.on("POST", ClientHarness::path("commands"),
                     [this, refusal = std::move(refusal)](const platform::HttpRequest& request) {
                       commands_.push_back(nlohmann::json::parse(request.body->text));
                       if (refuseNext_) {
                         refuseNext_ = false;
                         return Reply::json(422, refusal);
                       }
                       ++seq_;
                       return commandResult("1:" + std::to_string(seq_), 1);
                     });
  }

  // The derived fixture lets its screen go first; the client goes after it.
  ~ScreenFixture() override {
    harness_.scope.reset();
    harness_.client.reset();
  }

  // Shows `screen` at a size, the client running, the first views read.
  void show(int width, int height, Gtk::Widget& screen) {
    window_.set_default_size(width, height);
    window_.resize(width, height);
    report_.pack_start(screen, Gtk::PACK_EXPAND_WIDGET);
    page_.show_all();
    ASSERT_TRUE(showAndWait(window_));
    settle();
  }

  void settle() {
    for (int i = 0; i < 3; ++i) {
      harness_.ex.runUntilIdle();
      drain();
    }
  }

  // The server's log moves on (as after any event), so the screen reads again.
  void serverMoves() {
    ++seq_;
    harness_.stream().push(eventMsg(1, seq_));
    settle();
  }

  // The last command the server took is in its log: the outbox lets it go.
  void confirmLast() {
    const std::string id = commands_.back().at("command_id");
    harness_.stream().push(eventMsg(1, seq_, id));
    settle();
  }

  void resize(int width, int height) {
    // Asked again while the layout turns: the first answer may be held at
    // the least size of the layout being left.
    ASSERT_TRUE(pumpUntil([&] {
      // The media's facts follow the allocation in an idle of their own.
      if (window_.get_allocated_width() == width && window_.get_allocated_height() == height &&
          media_.facts().width == width && media_.facts().height == height) {
        return true;
      }
      window_.resize(width, height);
      harness_.ex.runUntilIdle();
      return false;
    })) << "the window stays at "
        << window_.get_allocated_width() << " x " << window_.get_allocated_height();
    settle();
  }

  void press(ui::Button& button) {
    button.control().clicked();
    settle();
  }

  std::vector<nlohmann::json> sent(const std::string& type) const {
    std::vector<nlohmann::json> out;
    for (const auto& c : commands_) {
      if (c.at("type") == type) out.push_back(c);
    }
    return out;
  }

  ui::Theme theme_{Gdk::Screen::get_default(), ui::ROOT_UNIT};
  ClientHarness harness_;
  Gtk::Window window_;
  ui::LayerHost host_;
  Gtk::Box page_{Gtk::ORIENTATION_VERTICAL};
  screens::StatusReport report_;
  ui::WindowMedia media_{window_, page_};
  std::vector<nlohmann::json> commands_;
  bool refuseNext_ = false;
  bool failReads_ = false;
  std::int64_t seq_ = 0;
};

}  // namespace velto::testing
