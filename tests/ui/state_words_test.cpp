/*
 * Tests the pure rules behind the bar's words and layout, with no widget built. errorMessage turns
 * a thrown value or a text into a sentence to show. sendWords picks a kind, text and count from
 * the sending and saved counts. lightLabel gives each connection state its key and word.
 * barFolding decides which parts of the status bar fold, narrow or hide for a width and a notice.
 * Each test runs a table of cases through one function and compares every field, with SCOPED_TRACE
 * naming the failing row.
 */
#include "ui/state_words.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "live/client.hpp"

using namespace velto::ui;

namespace {

// The fallback errorMessage returns whenever it finds no sentence to show: a status-form message,
// an empty or blank one, a thrown value that is neither text nor a failure, or a null
// exception_ptr.
const std::string GENERIC = "Chyba serveru. Zkuste to znovu.";

// The table fixes where the status form ends. "HTTP" followed only by digits falls back. "HTTP 500
// nedostupné", with words after the digits, is kept as a sentence, and so is "HTTP " with no
// digits, which is trimmed to "HTTP". Leading and trailing whitespace, including a newline, is
// always trimmed before the message is judged.
TEST(StateWords, ErrorMessageByShapeOfTheValue) {
  struct Case {
    const char* name;
    std::exception_ptr value;
    std::string expected;
  };
  // A ReadError with status 502, an empty second argument and the message "HTTP 502" gives the
  // fallback just as the plain runtime_error does. A thrown std::string is read as text, while a
  // thrown int gives the fallback.
  const Case cases[] = {
      {"status form of a body-less read", std::make_exception_ptr(std::runtime_error("HTTP 500")),
       GENERIC},
      {"status form from a ReadError",
       std::make_exception_ptr(velto::live::ReadError(502, "", "HTTP 502")), GENERIC},
      {"server sentence, trimmed",
       std::make_exception_ptr(std::runtime_error("  Kategorie je uzavřená.\n")),
       "Kategorie je uzavřená."},
      {"HTTP followed by words is a sentence",
       std::make_exception_ptr(std::runtime_error("HTTP 500 nedostupné")), "HTTP 500 nedostupné"},
      {"HTTP without digits is a sentence", std::make_exception_ptr(std::runtime_error("HTTP ")),
       "HTTP"},
      {"empty message", std::make_exception_ptr(std::runtime_error("")), GENERIC},
      {"blank message", std::make_exception_ptr(std::runtime_error(" \t ")), GENERIC},
      {"thrown text", std::make_exception_ptr(std::string("Zařízení bylo odebráno.")),
       "Zařízení bylo odebráno."},
      {"thrown empty text", std::make_exception_ptr(std::string()), GENERIC},
      {"neither text nor failure", std::make_exception_ptr(42), GENERIC},
      {"nothing at all", nullptr, GENERIC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorMessage(c.value), c.expected);
  }
  // The string_view overload takes text directly: non-empty text comes back as given, and empty
  // text gives the fallback.
  EXPECT_EQ(errorMessage(std::string_view("Hotovo, ale pozdě")), "Hotovo, ale pozdě");
  EXPECT_EQ(errorMessage(std::string_view("")), GENERIC);
  // A text is shown unchanged, even in the status form: only a failure's message is read.
  EXPECT_EQ(errorMessage(std::string_view("HTTP 500")), "HTTP 500");
}

// Sending outranks saved. Any sending count gives Sending with that count, so (1, 5) reads
// "Odesílá se · 1" with count "1" and the 5 saved go unshown. A saved count alone gives Saved.
// Zero and zero give Idle with an empty count and no separator.
TEST(StateWords, SendStateSendingBeatsSavedBeatsIdle) {
  struct Case {
    int sending;
    int saved;
    SendKind kind;
    std::string text;
    std::string count;
  };
  for (const Case& c : {
           Case{0, 2, SendKind::Saved, "Uloženo · 2", "2"},
           Case{1, 5, SendKind::Sending, "Odesílá se · 1", "1"},
           Case{0, 0, SendKind::Idle, "Vše uloženo", ""},
           Case{12, 0, SendKind::Sending, "Odesílá se · 12", "12"},
       }) {
    SCOPED_TRACE(c.text);
    const SendWords w = sendWords(c.sending, c.saved);
    EXPECT_EQ(w.kind, c.kind);
    EXPECT_EQ(w.text, c.text);
    EXPECT_EQ(w.count, c.count);
  }
  // U+00B7 with one plain space either side.
  EXPECT_NE(sendWords(1, 0).text.find(" \u00B7 "), std::string::npos);
}

// Each of the five states has its own lowercase key and its own word.
TEST(StateWords, EachLightStateHasItsOwnWord) {
  struct Case {
    LightState state;
    const char* key;
    const char* word;
  };
  for (const Case& c : {Case{LightState::Connected, "connected", "Připojeno"},
                        Case{LightState::Flaky, "flaky", "Spojení kolísá"},
                        Case{LightState::Lost, "lost", "Spojení přerušené"},
                        Case{LightState::Connecting, "connecting", "Připojuje se"},
                        Case{LightState::Stale, "stale", "Zastaralý server"}}) {
    EXPECT_EQ(lightLabel(c.state).key, c.key);
    EXPECT_EQ(lightLabel(c.state).word, c.word);
  }
}

// The bar width is passed as both of barFolding's first two arguments, with debug off. The table
// fixes these thresholds. With a notice, who folds at 1180 but not at 1181, together with a narrow
// send and a folded light. Without a notice, send narrows at 860 and stays wide at 861. At 900
// with a notice, gap and left padding drop to 8 and 12. At 560, context hides; an idle send is
// dropped, a sending one kept.
TEST(StateWords, BarFoldsByItsWidthAndTheWindows) {
  struct Case {
    const char* name;
    int bar;
    bool notice;
    bool sendIdle;
    bool whoFolded, whoFills, context, send, sendNarrow, lightFolded, brand;
    int gap, padLeft;
  };
  const Case cases[] = {
      {"1280 plain", 1280, false, false, false, false, true, true, false, false, true, 16, 16},
      {"1280 notice", 1280, true, false, false, false, false, true, false, false, true, 16, 16},
      {"1181 notice stays open", 1181, true, false, false, false, false, true, false, false, true,
       16, 16},
      {"1180 notice folds", 1180, true, false, true, false, false, true, true, true, true, 16, 16},
      {"1000 plain in full", 1000, false, false, false, false, true, true, false, false, true, 16,
       16},
      {"1000 notice folded", 1000, true, false, true, false, false, true, true, true, true, 16, 16},
      {"860 plain: narrow send", 860, false, false, false, false, true, true, true, false, true, 16,
       16},
      {"861 plain: wide send", 861, false, false, false, false, true, true, false, false, true, 16,
       16},
      {"900 notice tightens", 900, true, false, true, false, false, true, true, true, true, 8, 12},
      {"560 plain idle: no send", 560, false, true, false, true, false, false, true, false, true,
       12, 16},
      {"560 plain sending: send kept", 560, false, false, false, true, false, true, true, false,
       true, 12, 16},
      {"561 plain idle: send kept", 561, false, true, false, false, true, true, true, false, true,
       16, 16},
      {"560 notice: light alone", 560, true, false, true, false, false, false, true, true, false, 4,
       8},
      {"390 notice", 390, true, true, true, false, false, false, true, true, false, 4, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BarFolding f = barFolding(c.bar, c.bar, c.notice, false, c.sendIdle);
    EXPECT_EQ(f.whoFolded, c.whoFolded);
    EXPECT_EQ(f.whoFills, c.whoFills);
    EXPECT_EQ(f.context, c.context);
    // The separator is not in the table: it is expected wherever the context shows, or where a
    // notice is up and the brand still shows. For "1280 notice", context is false and brand true,
    // so the separator shows.
    EXPECT_EQ(f.separator, c.context || (c.notice && c.brand));
    EXPECT_EQ(f.send, c.send);
    EXPECT_EQ(f.sendNarrow, c.sendNarrow);
    EXPECT_EQ(f.lightFolded, c.lightFolded);
    EXPECT_EQ(f.brand, c.brand);
    EXPECT_EQ(f.gap, c.gap);
    EXPECT_EQ(f.padLeft, c.padLeft);
  }
  // A debug device's `who` may take more of the bar, more still in a small window.
  EXPECT_DOUBLE_EQ(barFolding(1280, 1280, false, true, true).whoMaxShare, 0.44);
  EXPECT_DOUBLE_EQ(barFolding(900, 900, false, true, true).whoMaxShare, 0.5);
  // The same 900 px bar without the debug flag allows who only 0.34 of it.
  EXPECT_DOUBLE_EQ(barFolding(900, 900, false, false, true).whoMaxShare, 0.34);
  // With a notice at 1280 and no debug flag, who is capped at 16 em.
  EXPECT_DOUBLE_EQ(barFolding(1280, 1280, true, false, true).whoMaxEm, 16);
}

}  // namespace
