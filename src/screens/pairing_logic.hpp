#pragma once

// The pairing screen's rules: everything it shows is derived from what the
// code field holds, what the server field holds and whether a camera can be
// offered. The field's text may be a code as typed or a pasted pairing QR;
// either way the same functions read it, so every device reads a code alike.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "shared/live/protocol.hpp"

namespace velto::screens {

inline constexpr std::string_view PAIRING_TITLE = "Spárovat zařízení";
// What the device is before it is paired: the dark half says so.
inline constexpr std::string_view PAIRING_SUB = "Zařízení zatím nic není";
inline constexpr std::string_view PAIRING_CODE_LABEL = "Kód pro spárování";
inline constexpr std::string_view PAIRING_SERVER_LABEL = "Server";
inline constexpr std::string_view PAIRING_ACTION = "Spárovat";
inline constexpr std::string_view PAIRING_WORKING = "Páruje se";
inline constexpr std::string_view PAIRING_CODE_RULE = "Kód má osm znaků.";
inline constexpr std::string_view PAIRING_CASE_HINT = "Na velikosti písmen nezáleží.";
inline constexpr std::string_view PAIRING_REVOKED_TITLE = "Toto zařízení bylo odvoláno.";
inline constexpr std::string_view PAIRING_REVOKED_TEXT = "Spárujte ho znovu novým kódem.";

// Everything the screen shows of its form, derived on every change.
struct PairingView {
  std::optional<shared::PairingQr> qr;  // the field holds a pairing QR's text
  std::string code;                     // wire form; empty while there is none
  std::string chars;                    // drawn in the boxes; empty when none
  std::string target;                   // the server root the pairing goes to
  std::optional<std::string> fieldError;
  std::optional<std::string> reason;  // under the button while it waits for a code
  std::string hint;                   // the code field's hint
  bool showServer = true;             // the "Server" field; a QR names its own

  bool operator==(const PairingView&) const = default;
};

// `input` is the code field's text, `server` the server field's.
PairingView pairingView(std::string_view input, std::string_view server);

// Whether submitting does anything now.
bool canSubmit(const PairingView& view, bool busy);

// The lead sentence under the heading: a device with a camera may scan.
std::string pairingLead(bool camera);

// "V hale {default_server}, jinak adresa ORSAV IS."
std::string serverHint(std::string_view defaultServer);

// The sentence a failed pairing shows: a PairError's own, anything else (the
// identity could not be stored) the general one.
std::string pairingFailure(std::exception_ptr error);

// "Verze aplikace {version}", under both setup screens.
std::string appVersionLine(std::string_view version);

}  // namespace velto::screens
