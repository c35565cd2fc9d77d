#include <gtest/gtest.h>

#include <set>

#include "shared/live/pairing.hpp"
#include "shared/live/protocol.hpp"

using namespace velto::shared;

namespace {

TEST(PairingCode, TypedTextReadsAsTheWireFormOrAsNoCode) {
  struct Case {
    const char* typed;
    std::string wire;                 // normalizePairingCode
    std::optional<std::string> read;  // typedPairingChars
  };
  const std::vector<Case> cases = {
      {"7kq2-m9xd", "7KQ2M9XD", "7KQ2M9XD"},
      {"7KQ2M9XD", "7KQ2M9XD", "7KQ2M9XD"},
      {" 7KQ2 M9XD ", "7KQ2M9XD", "7KQ2M9XD"},
      {"--7KQ2--M9XD--", "7KQ2M9XD", "7KQ2M9XD"},
      // O reads as 0, I and L as 1, in either case.
      {"oIlA-Boil", "011AB011", "011AB011"},
      {"", "", ""},
      {"7kq", "", "7KQ"},
      {"7KQ2-M9X", "", "7KQ2M9X"},       // seven
      {"7KQ2-M9XDA", "", std::nullopt},  // nine
      {"7KQ2-M9XU", "", std::nullopt},   // U is outside the alphabet
      {"7KQ2\tM9XD", "", std::nullopt},  // a tab is no separator
      {"7KQ2_M9XD", "", std::nullopt},
      {"ŽKQ2M9XD", "", std::nullopt},  // only ASCII letters are letters of a code
      {"ı7KQ2M9X", "", std::nullopt},  // not even one whose capital is I
      {R"({"velto":"pair"})", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(normalizePairingCode(c.typed), c.wire);
    EXPECT_EQ(typedPairingChars(c.typed), c.read);
  }
}

TEST(PairingCode, TheFieldIsKeptToEightCodeCharacters) {
  const std::string qr = R"({"velto":"pair","url":"https://hala.local","code":"7KQ2M9XD"})";
  struct Case {
    std::string typed;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {"7KQ2-M9XDAB", "7KQ2-M9XD"},  // ten, a hyphen after the fourth
      {"7KQ2M9XD-A", "7KQ2M9XD"},    // the hyphen left dangling goes too
      {"7KQ2M9XD - -A", "7KQ2M9XD"},
      {"7KQ2-M9XD", "7KQ2-M9XD"},    // eight: unchanged
      {"7KQ2-M9XD-", "7KQ2-M9XD-"},  // separators alone do not count
      {"7kq2", "7kq2"},              // as typed, not as read
      {"7KQ2M9XDAU", "7KQ2M9XDAU"},  // no code at all: left whole for the field to judge
      {qr, qr},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(capPairingInput(c.typed), c.kept);
  }
}

TEST(PairingCode, NewCodesAreShownFormsOfTheAlphabetAndDoNotRepeat) {
  std::set<std::string> seen;
  std::set<char> used;
  for (int i = 0; i < 2000; ++i) {
    const std::string code = newPairingCode();
    ASSERT_EQ(code.size(), 9u) << code;
    ASSERT_EQ(code[4], '-') << code;
    const std::string wire = code.substr(0, 4) + code.substr(5);
    ASSERT_EQ(normalizePairingCode(code), wire) << "already in wire characters: " << code;
    used.insert(wire.begin(), wire.end());
    seen.insert(code);
  }
  EXPECT_EQ(seen.size(), 2000u);
  EXPECT_EQ(used.size(), ALPHABET.size()) << "every character of the alphabet comes up";
}

TEST(PairingCode, TheStoredFormIsTheSha256OfTheWireForm) {
  // printf 7KQ2M9XD | sha256sum
  const std::string stored = "28260557126c16ecfa20c77a89f2da7961bbe4132ee6fc5f5c506b8595f3d165";
  EXPECT_EQ(hashPairingCode("7KQ2M9XD"), stored);
  EXPECT_EQ(hashPairingCode("7kq2-m9xd"), stored) << "shown and wire forms hash alike";
  EXPECT_EQ(hashPairingCode(" 7KQ2 M9XD"), stored);
  EXPECT_NE(hashPairingCode("7KQ2M9XE"), stored);
}

TEST(PairingCode, TheQrTextCarriesTheWireFormInFieldOrder) {
  const std::string text = pairingQrText("https://hala.local", "7kq2-m9xd");
  EXPECT_EQ(text, R"({"velto":"pair","url":"https://hala.local","code":"7KQ2M9XD"})");
  const auto read = parsePairingQr(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->url, "https://hala.local");
  EXPECT_EQ(read->code, "7KQ2M9XD");
  EXPECT_EQ(pairingQrText(R"(https://a.b/"x")", "7KQ2M9XD"),
            R"({"velto":"pair","url":"https://a.b/\"x\"","code":"7KQ2M9XD"})")
      << "an address is written as a JSON text";
}

}  // namespace
