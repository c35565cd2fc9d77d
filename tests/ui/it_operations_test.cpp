// IT's "Zařízení a provoz" in a real window over scripted views on the
// virtual clock: a device's state chip pulses when its state changes, and a
// newly issued code's ticket is brought into sight.
#include <gtest/gtest.h>
#include <gtkmm/viewport.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "it_devices.hpp"
#include "screen_fixture.hpp"
#include "screens/it/it_screen.hpp"

using namespace velto;
using namespace velto::screens::it;
using nlohmann::json;
using velto::testing::ClientHarness;
using velto::testing::itDevice;
using Reply = fakes::ScriptedHttp::Reply;

namespace {

class ItOperationsTest : public velto::testing::ScreenFixture {
 protected:
  ItOperationsTest() : ScreenFixture(R"({"code":"refused","message":"Nejde."})") {
    it_.state = {"running", "hala", 1, "1:3", 3, 61'000};
    it_.tables = {{1, 2, 1}};
    it_.devices = {itDevice("me", "it", std::nullopt, true),
                   itDevice("judge", std::nullopt, shared::Station{1, "plus", 1}, false),
                   itDevice("desk", "checkin", std::nullopt, true)};
    harness_.http.on("GET", ClientHarness::path("it"), [this](const platform::HttpRequest&) {
      return Reply::json(200, json(it_).dump());
    });
    harness_.http.on("GET", ClientHarness::path("events"), [](const platform::HttpRequest&) {
      return Reply::json(200, json(shared::ItEventsPage{}).dump());
    });
  }

  ~ItOperationsTest() override { screen_.reset(); }

  void open(int width, int height) {
    harness_.start();
    live::Pairing pairing;
    pairing.server = "http://localhost:8080/";
    pairing.device_id = "me";
    pairing.competition_id = "c1";
    pairing.function = "it";
    screen_ = std::make_unique<ItScreen>(harness_.ex, *harness_.client, pairing);
    show(width, height, *screen_);
    screen_->open(ItSection::Ops);
    settle();
  }

  Operations::Row& row(const std::string& id) {
    for (auto& r : screen_->operations().rows()) {
      if (r.id == id) return r;
    }
    throw std::logic_error("no row " + id);
  }

  shared::ItView it_;
  std::unique_ptr<ItScreen> screen_;
};

TEST_F(ItOperationsTest, AStateChipPulsesWhenItsDeviceComesOrGoesNotAtFirst) {
  open(1280, 800);
  for (auto& r : screen_->operations().rows()) {
    EXPECT_FALSE(r.pulse->playing()) << r.id << " pulses at the first drawing";
  }
  it_.devices[1].online = true;
  serverMoves();
  ASSERT_TRUE(row("judge").pulse->playing());
  EXPECT_EQ(row("judge").state->word(), "Připojeno");
  EXPECT_FALSE(row("desk").pulse->playing()) << "its state did not change";

  // The pulse ends; the desk drops out and pulses in its turn.
  harness_.ex.advance(ui::Attention::MAX_MS);
  settle();
  EXPECT_FALSE(row("judge").pulse->playing());
  it_.devices[2].online = false;
  serverMoves();
  EXPECT_TRUE(row("desk").pulse->playing());
  EXPECT_FALSE(row("judge").pulse->playing());
}

TEST_F(ItOperationsTest, ANewlyIssuedCodesTicketIsScrolledIntoSight) {
  // Low enough that the ticket lands below the pairing column's fold.
  open(1280, 560);
  auto& pair = screen_->operations().pairDevice();
  Gtk::Widget* up = &pair;
  while (up && !dynamic_cast<Gtk::ScrolledWindow*>(up)) up = up->get_parent();
  ASSERT_TRUE(up);
  auto& scroller = dynamic_cast<Gtk::ScrolledWindow&>(*up);
  const auto adjustment = scroller.get_vadjustment();
  EXPECT_EQ(adjustment->get_value(), 0);
  // Places in the scrolled content, which moves under the viewport.
  Gtk::Widget& content = *dynamic_cast<Gtk::Viewport&>(*scroller.get_child()).get_child();

  pair.issueButton().control().clicked();
  settle();
  confirmLast();
  ASSERT_TRUE(pair.qr().get_visible());
  // Judged on the ticket as laid out, not on the allocation it had while it
  // was only being sent.
  ASSERT_TRUE(velto::testing::pumpUntil([&] { return pair.qr().get_allocated_height() > 1; }))
      << "the shown code's QR is never laid out";
  const auto inSight = [&] {
    int x = 0;
    int top = 0;
    if (!pair.ticket().translate_coordinates(content, 0, 0, x, top)) return false;
    const double bottom = top + pair.ticket().get_allocated_height();
    return top >= adjustment->get_value() &&
           bottom <= adjustment->get_value() + adjustment->get_page_size() + 0.5;
  };
  ASSERT_TRUE(velto::testing::pumpUntil([&] {
    harness_.ex.advance(16);
    return inSight();
  })) << "the ticket stays out of sight at "
      << adjustment->get_value();
  EXPECT_GT(adjustment->get_value(), 0);

  // Once the glide is over, the code stands in the room it is drawn in (its
  // first style arrives while it is measured, and it is measured again from
  // an idle) and the column moved no further than the ticket as laid out
  // asks: the choices above it stay.
  const auto codeHeights = [&] {
    int width = 0;
    int height = 0;
    const_cast<ui::Text&>(pair.code()).get_layout()->get_pixel_size(width, height);
    return std::pair{pair.code().get_allocated_height(), height};
  };
  const auto wanted = [&] {
    int x = 0;
    int top = 0;
    if (!pair.ticket().translate_coordinates(content, 0, 0, x, top)) return -1.0;
    const double page = adjustment->get_page_size();
    const double ticket = pair.ticket().get_allocated_height();
    return ticket > page ? top : top + ticket - page;
  };
  const bool settled = velto::testing::pumpUntil([&] {
    harness_.ex.advance(16);
    const auto [allocated, laidOut] = codeHeights();
    return allocated == laidOut && std::abs(adjustment->get_value() - wanted()) <= 0.5;
  });
  const auto [allocated, laidOut] = codeHeights();
  EXPECT_TRUE(settled) << "the code stands in " << allocated << " px for " << laidOut
                       << " px of words; the column at " << adjustment->get_value()
                       << " where the ticket asks " << wanted() << " (upper "
                       << adjustment->get_upper() << ")";
}

}  // namespace
