/*
 * Checks the Server-Sent Events parser by feeding streams in chunks and collecting every message
 * it completes. The tests fix the line rules: LF or CR LF endings, an optional single space after
 * the colon, data lines joined with LF, and dispatch on a blank line. They also show that where
 * the chunks split does not change the result. Expected messages are written as triples of event
 * name, data and last id.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live/sse.hpp"

using velto::live::SseMessage;
using velto::live::SseParser;

namespace {

// A single parser spans all chunks, so a line or message left incomplete by one feed is finished
// by the next. Messages are moved out as each feed returns them.
std::vector<SseMessage> parseAll(const std::vector<std::string>& chunks) {
  SseParser parser;
  std::vector<SseMessage> out;
  for (const auto& chunk : chunks) {
    for (auto& m : parser.feed(chunk)) out.push_back(std::move(m));
  }
  return out;
}

struct Case {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<SseMessage> expected;
};

TEST(SseParser, ReadsTheStreamLineByLine) {
  // A body that ends after its last data line without the blank line yields nothing. An id seen
  // once is stamped on every later message. A blank line with no data clears the pending event
  // name.
  const std::vector<Case> cases = {
      {"keepalive with CR LF endings",
       {"event: keepalive\r\ndata: {\"epoch\":3,\"id\":\"3:7\"}\r\n\r\n"},
       {{"keepalive", "{\"epoch\":3,\"id\":\"3:7\"}", ""}}},
      {"two data lines join with LF", {"data: a\ndata: b\n\n"}, {{"", "a\nb", ""}}},
      {"no space after the colon keeps the value whole", {"data:x\n\n"}, {{"", "x", ""}}},
      {"two spaces keep one", {"data:  x\n\n"}, {{"", " x", ""}}},
      {"a bare data line adds an empty line", {"data\n\n"}, {{"", "", ""}}},
      {"a blank line without data delivers nothing and forgets the event name",
       {"event: keepalive\n\ndata: d\n\n"},
       {{"", "d", ""}}},
      {"the last id carries over to later messages",
       {"id: 3:5\ndata: one\n\ndata: two\n\n"},
       {{"", "one", "3:5"}, {"", "two", "3:5"}}},
      {"comments and unknown fields are ignored",
       {": hello\nretry: 100\nfoo: bar\ndata: x\n\n"},
       {{"", "x", ""}}},
      {"a colon inside the value stays", {"data: 3:120\n\n"}, {{"", "3:120", ""}}},
      {"only one CR is removed", {"data: x\r\r\n\n"}, {{"", "x\r", ""}}},
      {"a lone CR does not end a line", {"data: a\rb\n\n"}, {{"", "a\rb", ""}}},
      {"the body ends before the blank line: nothing", {"data: complete line\n"}, {}},
      {"a leading byte-order mark is not part of the first field",
       {"\xEF\xBB",
        "\xBF"
        "data: x\n\n"},
       {{"", "x", ""}}},
      {"invalid UTF-8 reads as the replacement character",
       {"data: a\xFF"
        "b\n\n"},
       {{"",
         "a\xEF\xBF\xBD"
         "b",
         ""}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseAll(c.chunks), c.expected) << c.name;
  }
}

TEST(SseParser, AMessageSplitAtAnyByteIsDeliveredOnceWhole) {
  // "Přihláška" carries two-byte letters; every split point is tried.
  const std::string stream =
      "id: 2:41\r\ndata: {\"title\":\"Přihláška řůž\"}\r\n\r\nevent: keepalive\ndata: k\n\n";
  // The keepalive also expects id 2:41, because the id from the first message carries over.
  const std::vector<SseMessage> expected = {{"", "{\"title\":\"Přihláška řůž\"}", "2:41"},
                                            {"keepalive", "k", "2:41"}};
  // cut visits every byte offset and cut2 steps by 7 from cut, producing three chunks, some of
  // them empty. This reaches splits inside the CR LF pairs, the byte-order-free UTF-8 letters and
  // the field names. For example, cut 0 and cut2 0 give two empty chunks followed by the whole
  // stream.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    for (std::size_t cut2 = cut; cut2 <= stream.size(); cut2 += 7) {
      const auto got =
          parseAll({stream.substr(0, cut), stream.substr(cut, cut2 - cut), stream.substr(cut2)});
      // ASSERT stops at the first bad split, so one bug does not flood the output with hundreds of
      // failures.
      ASSERT_EQ(got, expected) << "split at " << cut << " and " << cut2;
    }
  }
}

}  // namespace
