// What the pairing screen derives from its code field and its server field.
#include "screens/pairing_logic.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "live/device.hpp"
#include "live/store.hpp"
#include "shared/live/pairing.hpp"

using namespace velto;
using namespace velto::screens;

namespace {

// A pairing QR text whose url differs from every server field in the table below, so the cases can
// show the QR's address taking over from the server field.
const char* const QR = R"({"velto":"pair","url":"https://soutez.orsav.cz","code":"7KQ2M9XD"})";

// Each case feeds one code-field text and one server-field text to pairingView and lists
// everything the screen derives from them. The field is read either as typed code characters or,
// when it parses as a pairing QR, as that QR's code and address.
TEST(PairingView, ReadsTheFieldAsTypedOrAsAPastedQr) {
  struct Case {
    const char* name;
    std::string input;
    std::string server;
    std::string code;
    std::string chars;
    std::string target;
    // Set only when the text is neither a code in progress nor a pairing QR, as with "7KU" or JSON
    // of another kind; it then carries the eight-characters sentence and reason stays empty.
    std::optional<std::string> fieldError;
    // Set while fewer than eight characters are read, with the count still missing: "7kq" reads
    // three, so 8 - 3 gives "Chybí ještě 5."; an empty or blank field gives the bare sentence.
    std::optional<std::string> reason;
    // For a QR this names the QR's url as written ("hala2.local/"), not the normalised target.
    std::string hint;
    bool showServer;
  };
  const std::vector<Case> cases = {
      {"an empty field", "", "https://hala.local", "", "", "https://hala.local", std::nullopt,
       "Kód má osm znaků.", "Na velikosti písmen nezáleží.", true},
      {"blank", "   ", "https://hala.local", "", "", "https://hala.local", std::nullopt,
       "Kód má osm znaků.", "Na velikosti písmen nezáleží.", true},
      {"three characters", "7kq", "https://hala.local", "", "7KQ", "https://hala.local",
       std::nullopt, "Kód má osm znaků. Chybí ještě 5.", "Na velikosti písmen nezáleží.", true},
      {"seven with the hyphen", "7KQ2-M9X", "hala.local", "", "7KQ2M9X", "https://hala.local",
       std::nullopt, "Kód má osm znaků. Chybí ještě 1.", "Na velikosti písmen nezáleží.", true},
      {"a whole code in lower case", "7kq2-m9xd", " hala.local/ ", "7KQ2M9XD", "7KQ2M9XD",
       "https://hala.local", std::nullopt, std::nullopt, "Na velikosti písmen nezáleží.", true},
      {"o, i and l read as digits", "oil2m9xd", "https://hala.local", "0112M9XD", "0112M9XD",
       "https://hala.local", std::nullopt, std::nullopt, "Na velikosti písmen nezáleží.", true},
      {"a character outside the alphabet", "7KU", "https://hala.local", "", "",
       "https://hala.local", "Kód má osm znaků.", std::nullopt, "Na velikosti písmen nezáleží.",
       true},
      {"a QR pasted, whatever the server field held", QR, "https://hala.local", "7KQ2M9XD",
       "7KQ2M9XD", "https://soutez.orsav.cz", std::nullopt, std::nullopt,
       "Kód z QR pro https://soutez.orsav.cz", false},
      {"a QR pasted with a line break after it", std::string(QR) + "\n", "", "7KQ2M9XD", "7KQ2M9XD",
       "https://soutez.orsav.cz", std::nullopt, std::nullopt,
       "Kód z QR pro https://soutez.orsav.cz", false},
      {"a QR naming a bare host", R"({"velto":"pair","url":"hala2.local/","code":"7kq2-m9xd"})",
       "https://hala.local", "7KQ2M9XD", "7KQ2M9XD", "https://hala2.local", std::nullopt,
       std::nullopt, "Kód z QR pro hala2.local/", false},
      {"a QR whose code is short", R"({"velto":"pair","url":"https://a.cz","code":"7KQ"})",
       "https://hala.local", "", "7KQ", "https://a.cz", std::nullopt,
       "Kód má osm znaků. Chybí ještě 5.", "Kód z QR pro https://a.cz", false},
      {"JSON that is no pairing QR", R"({"velto":"other","url":"https://a.cz","code":"7KQ"})",
       "https://hala.local", "", "", "https://hala.local", "Kód má osm znaků.", std::nullopt,
       "Na velikosti písmen nezáleží.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PairingView view = pairingView(c.input, c.server);
    EXPECT_EQ(view.qr.has_value(), !c.showServer);
    EXPECT_EQ(view.code, c.code);
    EXPECT_EQ(view.chars, c.chars);
    EXPECT_EQ(view.target, c.target);
    EXPECT_EQ(view.fieldError, c.fieldError);
    EXPECT_EQ(view.reason, c.reason);
    EXPECT_EQ(view.hint, c.hint);
    EXPECT_EQ(view.showServer, c.showServer);
    // Submitting needs a whole eight-character code; a short code, even one from a QR, leaves
    // view.code empty and blocks it.
    EXPECT_EQ(canSubmit(view, false), !c.code.empty());
    EXPECT_FALSE(canSubmit(view, true)) << "never while a pairing is under way";
  }
}

// The field keeps eight code characters before anything reads it: a ninth
// would otherwise make the text no code at all.
TEST(PairingView, ANinthCharacterIsDroppedAndTheBoxesStayFilled) {
  // Nine code characters: typedPairingChars refuses the text, so the view shows the field error
  // and the boxes would empty; capping first drops the A and the dangling hyphen before it.
  const std::string typed = "7KQ2-M9XD-A";
  EXPECT_EQ(pairingView(typed, "").fieldError, "Kód má osm znaků.");
  const std::string kept = shared::capPairingInput(typed);
  EXPECT_EQ(kept, "7KQ2-M9XD");
  const PairingView view = pairingView(kept, "");
  EXPECT_EQ(view.chars, "7KQ2M9XD");
  EXPECT_EQ(view.code, "7KQ2M9XD");
  EXPECT_EQ(view.fieldError, std::nullopt);
  EXPECT_EQ(view.reason, std::nullopt);
}

TEST(PairingWords, LeadServerHintAndVersion) {
  EXPECT_EQ(pairingLead(true), "Naskenujte QR kód, nebo opište kód pro spárování.");
  EXPECT_EQ(pairingLead(false), "Opište kód pro spárování ze stránky Zařízení.");
  EXPECT_EQ(serverHint(live::HALL_SERVER), "V hale https://hala.local, jinak adresa ORSAV IS.");
  EXPECT_EQ(appVersionLine(live::APP_VERSION), "Verze aplikace 0.3.0");
}

// A PairError shows its own sentence, even when its second argument is empty; a StoreError or any
// other exception gets the general failure sentence.
TEST(PairingFailure, APairErrorSaysItsOwnSentenceAnythingElseTheGeneralOne) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"no answer",
       std::make_exception_ptr(live::PairError(std::string(live::NO_ANSWER_SENTENCE), "")),
       "Server neodpovídá. Zkontrolujte adresu a síť."},
      {"the server's own", std::make_exception_ptr(live::PairError("Kód vypršel.", "code_expired")),
       "Kód vypršel."},
      {"the identity not stored", std::make_exception_ptr(live::StoreError("set identity")),
       "Spárování se nepovedlo."},
      {"anything else", std::make_exception_ptr(std::runtime_error("boom")),
       "Spárování se nepovedlo."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pairingFailure(c.error), c.sentence) << c.name;
  }
}

}  // namespace
