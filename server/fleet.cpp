/*
 * Keeps the fleet's tablets and pairing codes in a SQLite file, mirrored in maps that the
 * constructor loads. issueCode stores only a code's hash. pair checks the code, marks it used and
 * adds a tablet in one transaction. The maps change only after the database write succeeds, and
 * every lookup reads the maps alone.
 */
#include "fleet.hpp"

#include <algorithm>

#include "competition.hpp"
#include "crypto.hpp"
#include "refusal.hpp"
#include "shared/live/pairing.hpp"

namespace velto::server {

namespace {

using platform::Statement;

const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS tablets(
  id TEXT PRIMARY KEY,
  number INTEGER NOT NULL UNIQUE,
  name TEXT NOT NULL,
  token_hash TEXT NOT NULL UNIQUE,
  paired_at_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS codes(
  code_hash TEXT PRIMARY KEY,
  expires_at_ms INTEGER NOT NULL,
  used INTEGER NOT NULL);
)sql";

}  // namespace

Fleet::Fleet(const std::string& path) : db_(path) {
  db_.setBusyTimeout(5000);
  db_.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
  // IF NOT EXISTS lets an existing file be reopened with its tablets and codes kept.
  db_.exec(kSchema);
  Statement tablets(db_, "SELECT id, number, name, token_hash, paired_at_ms FROM tablets");
  while (tablets.step()) {
    FleetTablet t{tablets.columnText(0), tablets.columnInt64(1), tablets.columnText(2),
                  tablets.columnText(3), tablets.columnInt64(4)};
    tablets_[t.id] = t;
  }
  Statement codes(db_, "SELECT code_hash, expires_at_ms, used FROM codes");
  while (codes.step()) {
    codes_[codes.columnText(0)] = {codes.columnText(0), codes.columnInt64(1),
                                   codes.columnInt64(2) != 0};
  }
}

Fleet::Issued Fleet::issueCode(std::int64_t nowMs) {
  Issued issued;
  issued.shown = shared::newPairingCode();
  issued.wire = shared::normalizePairingCode(issued.shown);
  issued.expiresAtMs = nowMs + PAIRING_CODE_TTL_MS;
  const FleetCode code{shared::hashPairingCode(issued.wire), issued.expiresAtMs, false};
  // OR REPLACE means a hash equal to an earlier code's resets that row to unused with the new
  // expiry.
  Statement st(db_,
               "INSERT OR REPLACE INTO codes(code_hash, expires_at_ms, used) VALUES(?1, ?2, 0)");
  st.bind(1, code.codeHash).bind(2, code.expiresAtMs).run();
  codes_[code.codeHash] = code;
  return issued;
}

bool Fleet::holdsCode(const std::string& codeHash) const {
  return codes_.count(codeHash) > 0;
}

shared::PairResult Fleet::pair(const std::string& codeHash, std::int64_t nowMs) {
  // at() throws for an unknown hash, so callers check holdsCode first.
  FleetCode& code = codes_.at(codeHash);
  if (code.used) throw Refused(410, "code_used", "Kód už byl použit. Požádejte IT o nový.");
  // A code is already expired at the very millisecond nowMs reaches expiresAtMs.
  if (nowMs >= code.expiresAtMs) {
    throw Refused(410, "code_expired", "Platnost kódu vypršela. Požádejte IT o nový.");
  }
  // The new number is one above the highest so far, at least 1: with tablets 1 and 3 the next is
  // 4, and gaps are not reused.
  std::int64_t number = 1;
  for (const auto& [id, t] : tablets_) number = std::max(number, t.number + 1);
  const std::string token = newToken();
  FleetTablet tablet{"t-" + std::to_string(number), number, "Tablet " + std::to_string(number),
                     sha256Hex(token), nowMs};
  try {
    platform::Transaction tx(db_, platform::Transaction::Mode::Immediate);
    Statement used(db_, "UPDATE codes SET used = 1 WHERE code_hash = ?1");
    used.bind(1, codeHash).run();
    Statement st(db_,
                 "INSERT INTO tablets(id, number, name, token_hash, paired_at_ms) "
                 "VALUES(?1, ?2, ?3, ?4, ?5)");
    st.bind(1, tablet.id)
        .bind(2, tablet.number)
        .bind(3, tablet.name)
        .bind(4, tablet.tokenHash)
        .bind(5, tablet.pairedAtMs)
        .run();
    tx.commit();
  } catch (const platform::SqliteError&) {
    throw refuse::busy();
  }
  code.used = true;
  tablets_[tablet.id] = tablet;

  shared::PairResult result;
  result.kind = "fleet";
  // The plain token leaves only in this answer; only its hash is kept.
  result.token = token;
  result.id = tablet.id;
  result.name = tablet.name;
  result.protocol = shared::PROTOCOL_VERSION;
  return result;
}

const FleetTablet* Fleet::byTokenHash(const std::string& tokenHash) const {
  for (const auto& [id, t] : tablets_) {
    if (t.tokenHash == tokenHash) return &t;
  }
  return nullptr;
}

const FleetTablet* Fleet::byId(const std::string& id) const {
  auto it = tablets_.find(id);
  return it == tablets_.end() ? nullptr : &it->second;
}

std::vector<FleetTablet> Fleet::tablets() const {
  std::vector<FleetTablet> list;
  for (const auto& [id, t] : tablets_) list.push_back(t);
  // The map orders ids as text ("t-10" before "t-2"), so the list is sorted by number.
  std::sort(list.begin(), list.end(),
            [](const FleetTablet& a, const FleetTablet& b) { return a.number < b.number; });
  return list;
}

}  // namespace velto::server
