/*
 * Derives the pairing form from the code and server fields' text. The trimmed input is first read
 * as a pairing QR; if it is one, the QR's code and URL stand in for the typed code and the server
 * field, and otherwise the raw input is read as a code. The other functions build the screen's
 * fixed sentences and turn a failed pairing's exception into the sentence shown.
 */
#include "screens/pairing_logic.hpp"

#include <glib.h>

#include "live/device.hpp"
#include "shared/live/pairing.hpp"

namespace velto::screens {

namespace {

// Strips ASCII whitespace at both ends, so surrounding spaces neither affect QR parsing nor make a
// blank field look filled.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && g_ascii_isspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && g_ascii_isspace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

PairingView pairingView(std::string_view input, std::string_view server) {
  PairingView view;
  view.qr = shared::parsePairingQr(trimmed(input));
  const std::string_view codeText = view.qr ? std::string_view(view.qr->code) : input;
  view.code = shared::normalizePairingCode(codeText);
  const std::optional<std::string> chars = shared::typedPairingChars(codeText);
  view.chars = chars.value_or("");
  view.target = live::serverRoot(view.qr ? std::string_view(view.qr->url) : server);
  // Only a text that can no longer become a code is wrong; one still being
  // typed is merely short, which the reason under the button says.
  if (!trimmed(input).empty() && view.code.empty() && !chars) {
    view.fieldError = std::string(PAIRING_CODE_RULE);
  }
  // A reason appears only while there is no code and no field error; with three characters typed
  // it appends LENGTH minus three as the count still missing.
  if (view.code.empty() && !view.fieldError) {
    std::string reason(PAIRING_CODE_RULE);
    if (chars && !chars->empty()) {
      reason += " Chybí ještě " + std::to_string(shared::LENGTH - chars->size()) + ".";
    }
    view.reason = std::move(reason);
  }
  view.hint = view.qr ? "Kód z QR pro " + view.qr->url : std::string(PAIRING_CASE_HINT);
  view.showServer = !view.qr;
  return view;
}

bool canSubmit(const PairingView& view, bool busy) {
  return !view.code.empty() && !busy;
}

std::string pairingLead(bool camera) {
  return camera ? "Naskenujte QR kód, nebo opište kód pro spárování."
                : "Opište kód pro spárování ze stránky Zařízení.";
}

std::string serverHint(std::string_view defaultServer) {
  return "V hale " + std::string(defaultServer) + ", jinak adresa ORSAV IS.";
}

// A null pointer or any exception other than PairError falls through to the general sentence.
std::string pairingFailure(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const live::PairError& e) {
    return e.what();
  } catch (...) {
  }
  return std::string(live::PAIRING_FAILED_SENTENCE);
}

std::string appVersionLine(std::string_view version) {
  return "Verze aplikace " + std::string(version);
}

}  // namespace velto::screens
