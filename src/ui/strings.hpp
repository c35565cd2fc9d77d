#pragma once

// The kit's own Czech words; a screen's words stay with the screen. Texts
// with "{n}" or "{what}" are filled with `fill`.

#include <array>
#include <string>
#include <string_view>

namespace velto::ui {

struct KitStrings {
  const char* cancel = "Zrušit";
  const char* confirm = "Potvrdit";
  const char* close = "Zavřít";
  const char* loading = "Načítá se";
  const char* busy = "Pracuje se";
  const char* serverError = "Chyba serveru. Zkuste to znovu.";
  const char* retry = "Zkusit znovu";
  const char* crashed =
      "Na obrazovce nastala chyba. Načte se znovu sama, nebo ťukněte na „Načíst znovu“.";
  const char* reload = "Načíst znovu";
  const char* live = "na ploše";
  const char* struck = "přeškrtnuto";
  const char* number = "č. {n}";
  const char* allSaved = "Vše uloženo";
  const char* sending = "Odesílá se · {n}";
  const char* saved = "Uloženo · {n}";
  const char* keypad = "Číselná klávesnice";
  const char* next = "Další";
  const char* submit = "Odeslat";
  const char* backspace = "Smazat";
  const char* comma = "Desetinná čárka";
  const char* typing = "Píšete: {what}";
  const char* more = "+{n}";
  const char* moreLabel = "Další upozornění: {n}";
};

inline constexpr KitStrings S{};

// The text with its one placeholder ("{n}", "{what}") replaced by `value`.
inline std::string fill(std::string_view text, std::string_view value) {
  std::string out(text);
  const auto open = out.find('{');
  const auto close = out.find('}', open);
  if (open != std::string::npos && close != std::string::npos) {
    out.replace(open, close - open + 1, value);
  }
  return out;
}

// The five states of a device's connection.
enum class LightState { Connected, Flaky, Lost, Connecting, Stale };

struct LightLabel {
  LightState state;
  std::string_view key;   // "connected" and so on
  std::string_view word;  // what people read
};

inline constexpr std::array<LightLabel, 5> LIGHT_LABELS{{
    {LightState::Connected, "connected", "Připojeno"},
    {LightState::Flaky, "flaky", "Spojení kolísá"},
    {LightState::Lost, "lost", "Spojení přerušené"},
    {LightState::Connecting, "connecting", "Připojuje se"},
    {LightState::Stale, "stale", "Zastaralý server"},
}};

}  // namespace velto::ui
