// The pairing screen in a real window: typing and pasting into its real
// entry, the button's states, a failed and a real pairing, and the frame's
// layouts at the window sizes the hall meets.
#include "screens/pairing_screen.hpp"

#include <gdk/gdkkeysyms.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/dev_server.hpp"
#include "fakes/memory_kv.hpp"
#include "fakes/scripted_http.hpp"
#include "fakes/virtual_executor.hpp"
#include "live/store.hpp"
#include "platform/glib_executor.hpp"
#include "platform/soup_http.hpp"
#include "platform/task.hpp"
#include "ui/layout.hpp"
#include "ui/theme.hpp"
#include "ui_support.hpp"

using namespace velto;
using namespace velto::screens;
using Reply = fakes::ScriptedHttp::Reply;
using velto::testing::drain;
using velto::testing::pressKey;
using velto::testing::pumpUntil;
using velto::testing::showAndWait;

namespace {

// QR is the text a pairing QR carries, naming its own server and code; PAIRED is the body the pair
// endpoint returns for a competition device.
const char* const QR = R"({"velto":"pair","url":"https://soutez.orsav.cz","code":"7KQ2M9XD"})";
const char* const PAIRED =
    R"({"kind":"competition","token":"tok-1","id":"dev-3","name":"Zařízení 3","competition_id":"k1","protocol":3})";

// A window like the program's: followed by its layout queries, on the hall's style sheet.
class SetupWindow {
 public:
  // media_ is declared after window_ and page_, so both exist when the WindowMedia is built on
  // them.
  SetupWindow() : page_(Gtk::ORIENTATION_VERTICAL) {
    window_.get_style_context()->add_class(ui::css::PAGE);
    window_.add(page_);
  }

  void show(Gtk::Widget& screen, int width, int height) {
    page_.pack_start(screen, Gtk::PACK_EXPAND_WIDGET);
    window_.set_default_size(width, height);
    ASSERT_TRUE(showAndWait(window_));
    // The explicit resize waits until the media facts report exactly width by height, so layout
    // depending on them has caught up before any test looks.
    resize(width, height);
  }

  void resize(int width, int height) {
    window_.resize(width, height);
    ASSERT_TRUE(pumpUntil(
        [&] { return media_.facts().width == width && media_.facts().height == height; }));
    drain();
  }

  // Types as the keyboard would, into whatever has the focus.
  void type(const std::string& text) {
    // Each byte becomes a keyval through gdk_unicode_to_keyval and is sent to the window, which
    // passes it to the focused widget; suited to the ASCII codes typed here.
    for (char c : text) pressKey(window_, gdk_unicode_to_keyval(static_cast<guint32>(c)));
  }

  Gtk::Window& window() { return window_; }

 private:
  ui::Theme theme_{Gdk::Screen::get_default(), ui::ROOT_UNIT_LARGE};
  Gtk::Window window_;
  Gtk::Box page_;
  ui::WindowMedia media_{window_, page_};
};

class PairingScreenTest : public ::testing::Test {
 protected:
  // revoked opens the screen as for a revoked device, and width and height set the first window
  // size; each identity the screen reports is collected in paired_. Waiting for the code entry's
  // focus matters because type() goes wherever the focus is.
  void open(bool revoked = false, int width = 1280, int height = 800) {
    screen_ = std::make_unique<PairingScreen>(
        kv_, ex_, http_, revoked, [this](live::Identity identity) { paired_.push_back(identity); });
    window_.show(*screen_, width, height);
    ASSERT_TRUE(pumpUntil([&] { return screen_->codeInput().entry().is_focus(); }));
  }

  // Lets the scripted server and the screen's own work run, then GTK.
  void settle() {
    // ScriptedHttp and MemoryKV run on the virtual executor, so their replies arrive only when it
    // runs.
    ex_.runUntilIdle();
    drain();
  }

  Gtk::Entry& entry() { return screen_->codeInput().entry(); }
  Gtk::Button& button() { return screen_->pairButton().control(); }

  // ex_ comes first since http_ and kv_ are built on it; screen_ comes last, so it is destroyed
  // first, before the window it sits in and the fakes it uses.
  fakes::VirtualExecutor ex_;
  fakes::ScriptedHttp http_{ex_};
  fakes::MemoryKV kv_{ex_};
  SetupWindow window_;
  std::vector<live::Identity> paired_;
  std::unique_ptr<PairingScreen> screen_;
};

TEST_F(PairingScreenTest, TypingFillsTheBoxesAndTheButtonWaitsForEightCharacters) {
  open();
  EXPECT_FALSE(button().get_sensitive());
  EXPECT_EQ(screen_->pairButton().reasonLine().get_text(), "Kód má osm znaků.");

  // Lowercase stays in the entry as typed while chars() upper-cases it; three of eight gives the
  // reason 8 - 3 = 5 missing, and marked() is 3, the next box to fill.
  window_.type("7kq");
  EXPECT_EQ(entry().get_text(), "7kq");
  EXPECT_EQ(screen_->codeInput().chars(), "7KQ");
  EXPECT_FALSE(button().get_sensitive());
  EXPECT_EQ(screen_->pairButton().reasonLine().get_text(), "Kód má osm znaků. Chybí ještě 5.");
  EXPECT_EQ(screen_->codeInput().marked(), 3);

  // The dash stays in the entry but is no character; the trailing a would be a ninth character and
  // is refused, so the entry ends at 7kq2-m9xd, all eight characters are in and the button is
  // enabled.
  window_.type("2-m9xda");
  EXPECT_EQ(entry().get_text(), "7kq2-m9xd") << "the ninth character is dropped";
  EXPECT_EQ(screen_->codeInput().chars(), "7KQ2M9XD");
  EXPECT_TRUE(button().get_sensitive());
  EXPECT_FALSE(screen_->pairButton().reasonLine().get_visible());
  EXPECT_EQ(screen_->codeInput().marked(), 7) << "the eight boxes stay filled";
}

TEST_F(PairingScreenTest, ACharacterOutsideTheAlphabetIsTheFieldsErrorAndNoReason) {
  open();
  // U is outside the code alphabet: the field shows its error and marks the entry invalid for
  // accessibility, chars() drops to empty and the reason line stays hidden.
  window_.type("7KU");
  EXPECT_EQ(screen_->view().fieldError, "Kód má osm znaků.");
  EXPECT_TRUE(velto::testing::accessibleState(entry(), ATK_STATE_INVALID_ENTRY));
  EXPECT_EQ(screen_->codeInput().chars(), "");
  EXPECT_FALSE(button().get_sensitive());
  EXPECT_FALSE(screen_->pairButton().reasonLine().get_visible());
}

TEST_F(PairingScreenTest, APastedQrShowsItsCodeNamesItsServerAndPairsThere) {
  http_.on("POST", "/api/live/pair", Reply::json(200, PAIRED));
  open();
  EXPECT_TRUE(screen_->serverInput().get_visible());
  EXPECT_EQ(screen_->serverInput().entry().get_text(), "https://hala.local");
  Gtk::Clipboard::get()->set_text(QR);
  // Emitting paste-clipboard pastes as the keyboard shortcut would; the clipboard answers
  // asynchronously, so the loop waits for text.
  g_signal_emit_by_name(entry().gobj(), "paste-clipboard");
  ASSERT_TRUE(pumpUntil([&] { return !entry().get_text().empty(); }));
  drain();
  // The whole QR text stays in the entry while the code is taken from it, the entry's description
  // names the QR's server and the server field is hidden.
  EXPECT_EQ(entry().get_text(), QR) << "a QR's text is no code to cut";
  EXPECT_EQ(screen_->codeInput().chars(), "7KQ2M9XD");
  EXPECT_EQ(velto::testing::accessibleDescription(entry()), "Kód z QR pro https://soutez.orsav.cz");
  EXPECT_FALSE(screen_->serverInput().get_visible());

  // Return pairs against the QR's server rather than the default one, and the reported identity
  // carries that server.
  pressKey(window_.window(), GDK_KEY_Return);
  settle();
  ASSERT_EQ(http_.requests().size(), 1u);
  EXPECT_EQ(http_.requests()[0].url, "https://soutez.orsav.cz/api/live/pair");
  ASSERT_EQ(paired_.size(), 1u);
  EXPECT_EQ(paired_[0].server, "https://soutez.orsav.cz");
}

TEST_F(PairingScreenTest, EnterWhileAPairingIsUnderWayDoesNothing) {
  // noAnswer leaves the request hanging, so the screen stays busy and the button shows loading.
  http_.on("POST", "/api/live/pair", Reply::noAnswer());
  open();
  window_.type("7KQ2M9XD");
  pressKey(window_.window(), GDK_KEY_Return);
  settle();
  EXPECT_TRUE(screen_->busy());
  EXPECT_TRUE(screen_->pairButton().loading());
  EXPECT_EQ(velto::testing::accessibleName(button()), "Páruje se");
  // Neither a second Return nor a click sends another request while the first is under way.
  pressKey(window_.window(), GDK_KEY_Return);
  button().clicked();
  settle();
  EXPECT_EQ(http_.requests().size(), 1u);

  // The server never answers: the pairing gives up and says so.
  ex_.advance(live::DEVICE_REQUEST_TIMEOUT_MS);
  drain();
  EXPECT_FALSE(screen_->busy());
  EXPECT_EQ(screen_->errorBanner().titleLabel().get_text(),
            "Server neodpovídá. Zkontrolujte adresu a síť.");
  EXPECT_TRUE(paired_.empty());
}

TEST_F(PairingScreenTest, AFailureShowsTheServersSentenceAndKeepsTheText) {
  // A 404 carrying a code and a message: the banner shows the server's message as sent, the typed
  // text with its dash stays, and the button can be pressed again.
  http_.on("POST", "/api/live/pair",
           Reply::json(404, R"({"code":"unknown_code","message":"Takový kód neznám."})"));
  open();
  EXPECT_FALSE(screen_->errorBanner().get_visible());
  window_.type("7KQ2-M9XD");
  button().clicked();
  settle();
  EXPECT_TRUE(screen_->errorBanner().get_visible());
  EXPECT_EQ(screen_->errorBanner().titleLabel().get_text(), "Takový kód neznám.");
  EXPECT_EQ(entry().get_text(), "7KQ2-M9XD");
  EXPECT_TRUE(button().get_sensitive()) << "the person may press again";
  EXPECT_FALSE(screen_->pairButton().loading());
  EXPECT_TRUE(paired_.empty());

  // Pressing again takes the old sentence away while it works.
  http_.on("POST", "/api/live/pair", Reply::noAnswer());
  // A second press, now with a hanging request, hides the old banner while it waits.
  button().clicked();
  drain();
  EXPECT_FALSE(screen_->errorBanner().get_visible());
}

TEST_F(PairingScreenTest, AnIdentityThatCannotBeStoredIsTheGeneralSentence) {
  http_.on("POST", "/api/live/pair", Reply::json(200, PAIRED));
  open();
  // The next single write fails, so the server's identity cannot be stored; the screen then shows
  // the general failure sentence and reports nothing.
  kv_.failNext(1, fakes::MemoryKV::Ops::Writes);
  window_.type("7KQ2M9XD");
  button().clicked();
  settle();
  EXPECT_EQ(screen_->errorBanner().titleLabel().get_text(), "Spárování se nepovedlo.");
  EXPECT_TRUE(paired_.empty());
}

TEST_F(PairingScreenTest, DestroyedWhilePairingItNeverCallsBack) {
  // The reply comes 2000 ms after the request and the screen is destroyed at 500 ms; advancing 30
  // s afterwards would deliver it, yet the request is cancelled, the callback never runs and no
  // identity key is stored.
  Reply late = Reply::json(200, PAIRED);
  late.delayMs = 2'000;
  http_.on("POST", "/api/live/pair", late);
  open();
  window_.type("7KQ2M9XD");
  button().clicked();
  ex_.advance(500);
  screen_.reset();
  ex_.advance(30'000);
  EXPECT_TRUE(http_.cancelled(0));
  EXPECT_TRUE(paired_.empty());
  EXPECT_FALSE(kv_.contents().contains("identity"));
}

TEST_F(PairingScreenTest, TheDesktopHasNoCameraStageAndAsksToCopyTheCode) {
  // open(true) marks the device revoked, so the revoked banner shows; at the default 1280 by 800
  // the frame is compact with no side area, the server field asks for a URL and the code entry
  // turns spellchecking off.
  open(true);
  EXPECT_TRUE(screen_->frame().compact());
  EXPECT_FALSE(screen_->frame().hasSide());
  EXPECT_EQ(screen_->heading().title().content(), "Spárovat zařízení");
  EXPECT_EQ(screen_->heading().lead().content(), "Opište kód pro spárování ze stránky Zařízení.");
  EXPECT_EQ(screen_->frame().sub().content(), "Zařízení zatím nic není");
  EXPECT_EQ(screen_->frame().version().content(), "Verze aplikace 0.3.0");
  EXPECT_TRUE(screen_->revokedBanner().get_visible());
  EXPECT_EQ(screen_->revokedBanner().titleLabel().get_text(), "Toto zařízení bylo odvoláno.");
  EXPECT_EQ(screen_->serverInput().entry().get_input_purpose(), Gtk::INPUT_PURPOSE_URL);
  EXPECT_TRUE(entry().get_input_hints() & Gtk::INPUT_HINT_NO_SPELLCHECK);
  EXPECT_EQ(velto::testing::accessibleDescription(screen_->serverInput().entry()),
            "V hale https://hala.local, jinak adresa ORSAV IS.");
}

TEST_F(PairingScreenTest, TheFrameFollowsTheWindow) {
  struct Case {
    int width, height;
    bool oneColumn, phone;
    int railWidth;  // beside the paper; 0 when on top
    int paperPadTop;
  };
  // The rail takes 34 % of the width, rounded: 1280 gives 435.2 so 435, 844 gives 286.96 so 287,
  // and 800 gives 272, raised to the 280 minimum. The paper column's top margin is 56 px in two
  // columns, 32 in one and 20 on a phone.
  const Case cases[] = {
      {1280, 800, false, false, 435, 56},  // 34 % of the width
      {800, 700, false, false, 280, 56},   // 34 % would be 272: at least 280
      {760, 900, true, false, 0, 32},      // portrait
      {700, 600, true, false, 0, 32},      // landscape, at most 760 px wide
      {800, 1280, true, false, 0, 32},     // tall portrait, but no stage to fill 40 %
      {390, 844, true, true, 0, 20},       // a phone
      {844, 390, false, true, 287, 20},    // a phone on its side
  };
  open();
  const SetupFrame& frame = screen_->frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    window_.resize(c.width, c.height);
    // The layout classes land after the allocation that caused them, and the
    // frame lays itself out again after that.
    ASSERT_TRUE(pumpUntil([&] {
      const Gdk::Rectangle& rail = frame.railArea();
      // One column: the rail spans the full width and the paper reaches the window's bottom. Two
      // columns: the rail spans the full height and rail plus paper fill the width.
      return frame.oneColumn() == c.oneColumn &&
             (c.oneColumn
                  ? rail.get_width() == c.width &&
                        frame.paperArea().get_y() + frame.paperArea().get_height() == c.height
                  : rail.get_height() == c.height &&
                        rail.get_width() + frame.paperArea().get_width() == c.width);
    }));
    drain();
    EXPECT_EQ(frame.phone(), c.phone);
    const Gdk::Rectangle rail = frame.railArea();
    const Gdk::Rectangle paper = frame.paperArea();
    if (c.oneColumn) {
      EXPECT_EQ(rail.get_width(), c.width);
      EXPECT_EQ(paper.get_y(), rail.get_height());
      // Stacked, the rail is a strip above the paper, shorter than half the window.
      EXPECT_LT(rail.get_height(), c.height / 2) << "a strip, the paper gets the rest";
    } else {
      EXPECT_EQ(rail.get_width(), c.railWidth);
      EXPECT_EQ(paper.get_x(), c.railWidth);
      EXPECT_EQ(rail.get_height(), c.height);
    }
    EXPECT_EQ(frame.paperColumn().get_margin_top(), c.paperPadTop);
    // The form never grows past 560 px, nor past the paper.
    EXPECT_LE(screen_->codeInput().get_allocated_width(), PAIRING_FORM_MAX_WIDTH);
    EXPECT_LE(screen_->codeInput().get_allocated_width(), paper.get_width());
  }
}

// ---------------------------------------------------------------------------
// A real pairing: the server stand-in issues a code, a person types it.

TEST(PairingScreenWithServer, ACodeTheServerIssuedPairsTheDevice) {
  // issueCode returns both the code a person types and the wire form chars() must reach once it is
  // typed.
  fakes::DevServer server(fakes::devServerDefaults());
  const auto issued = server.issueCode();

  // A fresh temporary directory holds the SQLite store; the inner block destroys executor, store
  // and window before the files are removed.
  gchar* made = g_dir_make_tmp("velto-pairing-XXXXXX", nullptr);
  const std::string dir = made;
  g_free(made);
  std::vector<live::Identity> paired;
  {
    platform::GlibExecutor executor;
    platform::SoupHttp http(executor);
    live::SqliteStore store(executor, dir + "/velto-hall.db");
    SetupWindow window;
    PairingScreen screen(store, executor, http, false,
                         [&](live::Identity identity) { paired.push_back(identity); });
    window.show(screen, 1280, 800);
    // Points the screen at the dev server, then types the issued code into the focused entry as a
    // person would.
    screen.serverInput().entry().set_text(server.baseUrl());
    screen.codeInput().entry().grab_focus();
    window.type(issued.code);
    ASSERT_EQ(screen.codeInput().chars(), issued.wire);
    screen.pairButton().control().clicked();
    // The pairing runs over real HTTP on the GLib main loop, so the test pumps until the callback
    // has reported.
    ASSERT_TRUE(pumpUntil([&] { return !paired.empty(); }, 15'000));
    EXPECT_FALSE(screen.busy());
    EXPECT_EQ(paired[0].server, server.baseUrl());
    EXPECT_FALSE(paired[0].token.empty());
    EXPECT_FALSE(paired[0].id.empty());
    // What the App is given is what the store holds.
    std::optional<std::optional<live::Identity>> stored;
    platform::TaskScope scope;
    // An immediately invoked coroutine lambda without captures: store and stored come in as
    // parameters, which live in the coroutine frame, whereas captures would live in the temporary
    // lambda object that is gone once spawn returns.
    scope.spawn([](live::KV& kv,
                   std::optional<std::optional<live::Identity>>& out) -> platform::Task<void> {
      out = co_await live::loadIdentity(kv);
    }(store, stored));
    ASSERT_TRUE(pumpUntil([&] { return stored.has_value(); }));
    EXPECT_EQ(*stored, paired[0]);
  }
  // With a write-ahead log, SQLite keeps a -wal and a -shm file beside the database; all three go
  // before the directory can be removed.
  for (const char* name : {"/velto-hall.db", "/velto-hall.db-wal", "/velto-hall.db-shm"}) {
    g_remove((dir + name).c_str());
  }
  g_rmdir(dir.c_str());
}

}  // namespace
