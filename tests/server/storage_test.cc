// The stores: what each keeps, that hostile texts stay data, schema
// versions, concurrent writers, and (SQLite) files it must refuse without
// touching them. Every store case runs on SQLite and on PostgreSQL; the
// PostgreSQL cases skip unless a server is configured (test_postgres.h).

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "server/postgres_backend_store.h"
#include "server/server_config.h"
#include "server/server_process.h"
#include "server/sqlite_backend_store.h"
#include "server/test_postgres.h"
#include "services/backend/backend_logic.h"
#include "services/backend/ledger_transaction.h"
#include "services/backend/local_social_identity_provider.h"

// Read by the leak checker of the sanitizer builds (unused elsewhere):
// libpqxx 6.4 keeps the libpq result of a statement it prepares on a
// connection that has just broken, a few KiB per broken connection inside
// the library.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer drops a leak when a frame of its allocation stack matches this pattern, so leaks
  // made elsewhere, even in the same library, are still reported.
  return "leak:pqxx::connection_base::register_prepared\n";
}

namespace zelmora::server {
namespace {

namespace fs = std::filesystem;
using services::BackendStore;
using services::IdentityKind;
using services::LedgerEntry;
using services::LedgerOutcome;
using services::LedgerReason;
using services::UserDataPermission;

using server_testing::TempDir;

// Returns the raw bytes. A file that cannot be opened reads as an empty string, so compare the
// result with known content.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One database of either kind for one test: opened as often as the test
// likes, and its stored schema version read or forged behind the store's back.
class StoreTest : public server_testing::StoreParamTest {
 protected:
  // Each call builds a new store on the same database: a test plays a restart by destroying one
  // store and calling this again. pool_size reaches the PostgreSQL store only. A constructor that
  // refuses the database throws through this call.
  std::unique_ptr<BackendStore> Open(int pool_size = 4) {
    if (GetParam() == StoreKind::Postgres)
      return std::make_unique<PostgresBackendStore>(
          PostgresStoreOptions{schema_->conninfo(), pool_size});
    return std::make_unique<SqliteBackendStore>(db_);
  }
  int StoredVersion() {
    if (GetParam() == StoreKind::Postgres) {
      pqxx::connection c(schema_->conninfo());
      pqxx::nontransaction t(c);
      return t.exec("SELECT version FROM schema_version")[0][0].as<int>();
    }
    // Read-only, so that looking at the version can neither create the file nor change it.
    SQLite::Database raw(db_, SQLite::OPEN_READONLY);
    return raw.execAndGet("PRAGMA user_version").getInt();
  }
  // Works only on a database that already exists: the UPDATE needs the version row, and
  // OPEN_READWRITE without OPEN_CREATE refuses a missing file. Open a store once before calling
  // it.
  void ForgeVersion(int version) {
    if (GetParam() == StoreKind::Postgres) {
      schema_->Run("UPDATE schema_version SET version = " + std::to_string(version));
      return;
    }
    SQLite::Database raw(db_, SQLite::OPEN_READWRITE);
    raw.exec("PRAGMA user_version=" + std::to_string(version));
  }

  // A database as the first schema left it, holding these stored balances
  // (account "A<i>" holds balances[i]).
  void MakeFirstSchemaDatabase(const std::vector<std::string>& balances) {
    // Only the first migration runs here. With the version set to 1 below, the next Open has all
    // later migrations to do.
    std::string sql = kStoreMigrations[0];
    // Row i carries the time 100 + i, which the migration hands on to the opening ledger row: A0's
    // is expected at 100. The balances go into the SQL unescaped, so they must not contain a
    // quote.
    for (size_t i = 0; i < balances.size(); ++i)
      sql += fmt::format(
          "INSERT INTO accounts VALUES ('A{0}', '', 1);"
          "INSERT INTO user_data VALUES ('A{0}', 'Coins', '{1}', {2}, 1);",
          i, balances[i], 100 + i);
    if (GetParam() == StoreKind::Postgres) {
      // The version table is not part of the first migration's SQL, so it is made by hand here.
      schema_->Run(sql +
                   "CREATE TABLE schema_version (version INTEGER NOT NULL);"
                   "INSERT INTO schema_version VALUES (1);");
      return;
    }
    // No store has opened this path yet, so the file has to be created.
    SQLite::Database raw(db_, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    raw.exec(sql);
    raw.exec("PRAGMA user_version=1");
  }
  // Gives the balance as its stored text, not as a number, so a test can see that "abc" or "-20"
  // was left as it was. An empty string can mean that the account has no Coins row.
  static std::string Balance(BackendStore& store, const std::string& id) {
    const auto data = store.ReadUserData(id).value;
    auto row = data->find("Coins");
    return row == data->end() ? "" : row->second.value;
  }
  // The rule every coin change must keep: the balance equals the sum of the account's ledger
  // amounts, as in 4900 = 5000 - 100. The failed flag is checked too, since two figures from a
  // failed audit could agree by chance.
  static void ExpectLedgerMatches(BackendStore& store, const std::string& id) {
    const services::LedgerAudit audit = services::AuditLedger(store, id);
    EXPECT_FALSE(audit.failed) << id;
    EXPECT_EQ(audit.balance, audit.sum) << id;
  }

  // The backend's logic on `store`, with its own keys.
  struct Logic {
    // backend is built from tokens and social, so it must stay declared after them: members are
    // initialised in the order of their declaration, whatever this list says. The store is passed
    // in and has to outlive the Logic.
    explicit Logic(BackendStore& store)
        : social("storage-test-social-0123456789abcdef", store),
          backend(Config(), store, tokens, social) {}
    static services::BackendConfig Config() {
      services::BackendConfig config;
      // The login requests in the cases below send this same title id.
      config.title_id = "A1B2C";
      return config;
    }
    // Fixed keys, not random ones: a second Logic built after a reopen must accept what the first
    // one signed.
    services::TokenIssuer tokens{"storage-test-key-0123456789abcdef"};
    services::LocalSocialIdentityProvider social;
    services::BackendLogic backend;
  };

  // Must stay above db_, whose initialiser asks it for a path.
  TempDir dir_;
  std::string db_ = dir_.File("z.db");
};

// The cases run in order on one store, and each starts from the balances the previous ones left.
// The refused ones must leave no trace, which the balances and row counts after the loop show.
TEST_P(StoreTest, TheLedgerMovesBalancesOnceAndAllOrNothing) {
  auto store = Open();
  // The last argument is the starting balance. It is booked as a ledger row too, with the reason
  // StartingCoins, the reference "account" and the account's creation time.
  ASSERT_TRUE(store->InsertAccount({"P1", "", 10}, IdentityKind::CustomId, "d1", 5000));
  ASSERT_TRUE(store->InsertAccount({"P2", "", 11}, IdentityKind::CustomId, "d2", 150));
  ASSERT_TRUE(store->InsertAccount({"P3", "", 12}, IdentityKind::CustomId, "d3"));
  // A payment is known again by its account, reason and reference together: P1 and P2 both pay for
  // "r/1", but P1 cannot pay for it twice.
  const auto stake = [](const std::string& id, int64_t amount, const std::string& ref) {
    return LedgerEntry{id, amount, LedgerReason::MatchStake, ref, 20};
  };
  struct Case {
    const char* what;
    std::vector<LedgerEntry> entries;
    LedgerOutcome outcome;
  };
  // After the first case P1 has 4900 and P2 has 50. So in "one seat cannot pay" P2 lacks the 100,
  // and P1, who could pay, must not be charged either. The Purchase would lift 4900 above the
  // largest balance. The two Wheel entries share an empty reference and both apply, so an empty
  // reference is never taken for a repeat.
  const Case cases[] = {
      {"both pay", {stake("P1", -100, "r/1"), stake("P2", -100, "r/1")}, LedgerOutcome::Applied},
      {"the same match again", {stake("P1", -100, "r/1")}, LedgerOutcome::AlreadyApplied},
      {"one seat cannot pay",
       {stake("P1", -100, "r/2"), stake("P2", -100, "r/2")},
       LedgerOutcome::NotEnoughCoins},
      {"past the largest balance",
       {{"P1", services::kMaxCoinBalance, LedgerReason::Purchase, "receipt-1", 21}},
       LedgerOutcome::OutOfRange},
      {"an account that does not exist", {stake("ghost", -1, "r/3")}, LedgerOutcome::Failed},
      {"a credit and a debit of one account",
       {{"P3", 40, LedgerReason::Wheel, "", 22}, {"P3", -40, LedgerReason::Wheel, "", 23}},
       LedgerOutcome::Applied},
  };
  for (const Case& c : cases) EXPECT_EQ(store->ApplyLedger(c.entries), c.outcome) << c.what;
  // 5000 - 100: only the first of the three stakes asked of P1 was taken.
  EXPECT_EQ(Balance(*store, "P1"), "4900");
  EXPECT_EQ(Balance(*store, "P2"), "50");
  EXPECT_EQ(Balance(*store, "P3"), "0");
  const auto ledger = *store->ReadLedger("P1").value;
  // The starting coins and one stake: refused or repeated batches leave no row behind.
  ASSERT_EQ(ledger.size(), 2u);
  EXPECT_EQ(ledger[0], (LedgerEntry{"P1", 5000, LedgerReason::StartingCoins, "account", 10}));
  EXPECT_EQ(ledger[1], stake("P1", -100, "r/1"));
  // P3 was created without coins and so has no starting row. Its two rows are +40 and -40, both
  // kept although they cancel out.
  EXPECT_EQ(store->ReadLedger("P3").value->size(), 2u);

  // A balance the client writes becomes the difference; one that is not a
  // balance is refused with the rest of its write.
  ASSERT_TRUE(store->WriteUserData("P2", {{"Coins", {"80", 30, UserDataPermission::Public}}}));
  // The first 30 is the difference, 80 - 50; the last one is the time given with the written row.
  EXPECT_EQ(store->ReadLedger("P2").value->back(),
            (LedgerEntry{"P2", 30, LedgerReason::ClientWrite, "", 30}));
  // Below zero, one more than a signed 32-bit number holds, digits followed by letters, and no
  // digits at all.
  for (const char* bad : {"-1", "2147483648", "12abc", ""})
    EXPECT_FALSE(store->WriteUserData("P2", {{"Coins", {bad, 31, UserDataPermission::Public}},
                                             {"Name", {"x", 31, UserDataPermission::Public}}}))
        << bad;
  EXPECT_EQ(Balance(*store, "P2"), "80");
  // Name was valid by itself, but it came in the same write as a bad balance.
  EXPECT_FALSE(store->ReadUserData("P2").value->count("Name"));
  for (const char* id : {"P1", "P2", "P3"}) ExpectLedgerMatches(*store, id);
}

// A reward's clock is written in the transaction that pays it: both are
// kept, or neither, and across a reopen.
TEST_P(StoreTest, ARewardsRowsMoveWithItsPaymentOrNotAtAll) {
  const auto row = [](const std::string& value) {
    return services::UserDataRecord{value, 40, UserDataPermission::Public};
  };
  {
    // The inner scope closes this store, so the checks after it read what reached the database.
    auto store = Open();
    ASSERT_TRUE(store->InsertAccount({"P1", "", 10}, IdentityKind::CustomId, "d1", 100));
    struct Case {
      const char* what;
      std::vector<LedgerEntry> entries;
      services::UserData rows;
      LedgerOutcome outcome;
    };
    // Traced from 100 coins: the spin pays 50, making 150; its repeat changes nothing, so the
    // clock stays at 40 and not 41; 1000 is more than 150, so "paid:1" is not recorded; rows that
    // name Coins are refused, because a balance may move only through ledger entries; the emoji
    // takes 5.
    const Case cases[] = {
        {"paid with its clock",
         {{"P1", 50, LedgerReason::Wheel, "free:0", 40}},
         {{"WheelLastFreeSpinMs", row("40")}, {"WheelLastSpin", row("free:0")}},
         LedgerOutcome::Applied},
        {"the same spin again",
         {{"P1", 50, LedgerReason::Wheel, "free:0", 41}},
         {{"WheelLastFreeSpinMs", row("41")}},
         LedgerOutcome::AlreadyApplied},
        {"a cost it cannot pay",
         {{"P1", -1000, LedgerReason::Wheel, "paid:1", 42}},
         {{"WheelLastSpin", row("paid:1")}},
         LedgerOutcome::NotEnoughCoins},
        {"rows that would write the balance",
         {{"P1", 5, LedgerReason::ChatEmoji, "emoji:1", 43}},
         {{"Coins", row("999")}},
         LedgerOutcome::Failed},
        {"an emoji, no rows",
         {{"P1", -5, LedgerReason::ChatEmoji, "emoji:2", 44}},
         {},
         LedgerOutcome::Applied},
    };
    for (const Case& c : cases)
      EXPECT_EQ(store->ApplyLedgerWithRows(c.entries, "P1", c.rows), c.outcome) << c.what;
  }
  auto store = Open();
  const auto data = *store->ReadUserData("P1").value;
  // 41 here would mean that the repeated spin had moved the clock without paying.
  EXPECT_EQ(data.at("WheelLastFreeSpinMs").value, "40");
  EXPECT_EQ(data.at("WheelLastSpin").value, "free:0");
  // 100 + 50 - 5.
  EXPECT_EQ(Balance(*store, "P1"), "145");
  EXPECT_EQ(store->ReadLedger("P1").value->back(),
            (LedgerEntry{"P1", -5, LedgerReason::ChatEmoji, "emoji:2", 44}));
  ExpectLedgerMatches(*store, "P1");
}

// A match's figures move in the transaction of its coins: with them, or not
// at all.
TEST_P(StoreTest, CountersMoveOnlyWithTheLedgerRowsTheyCameWith) {
  // P2 gets a GamesPlayed that is not a number before the cases run, to show how a counter treats
  // a text it cannot read.
  auto store = Open();
  ASSERT_TRUE(store->InsertAccount({"P1", "", 10}, IdentityKind::CustomId, "d1", 300));
  ASSERT_TRUE(store->InsertAccount({"P2", "", 11}, IdentityKind::CustomId, "d2", 50));
  ASSERT_TRUE(
      store->WriteUserData("P2", {{"GamesPlayed", {"x7", 12, UserDataPermission::Public}}}));
  const auto played = [](const std::string& id) {
    return services::CounterChange{id, "GamesPlayed", 1};
  };
  struct Case {
    const char* what;
    std::vector<LedgerEntry> entries;
    std::vector<services::CounterChange> counters;
    LedgerOutcome outcome;
  };
  // P1 goes 300, 200, then 400 with the prize; P2 goes from 50 to 0, so even a stake of 1 is
  // refused afterwards. The prize uses the reference "m/1" again, which is no repeat because its
  // reason differs from the stake's. The last case has an amount of 0: such an entry still applies
  // and carries its counter along.
  const Case cases[] = {
      {"stakes with games played",
       {{"P1", -100, LedgerReason::MatchStake, "m/1", 20},
        {"P2", -50, LedgerReason::MatchStake, "m/1", 20}},
       {played("P1"), played("P2")},
       LedgerOutcome::Applied},
      {"the same stakes again",
       {{"P1", -100, LedgerReason::MatchStake, "m/1", 21}},
       {played("P1")},
       LedgerOutcome::AlreadyApplied},
      {"a seat that cannot pay",
       {{"P1", -100, LedgerReason::MatchStake, "m/2", 22},
        {"P2", -1, LedgerReason::MatchStake, "m/2", 22}},
       {played("P1"), played("P2")},
       LedgerOutcome::NotEnoughCoins},
      {"a prize with its figures",
       {{"P1", 200, LedgerReason::MatchPrize, "m/1", 23}},
       {{"P1", "TotalEarnings", 200}, {"P1", "TwoPlayerWins", 1}},
       LedgerOutcome::Applied},
      {"a figure kept from going below zero",
       {{"P2", 0, LedgerReason::MatchPrize, "m/1", 24}},
       {{"P2", "TotalEarnings", -5}},
       LedgerOutcome::Applied},
  };
  // A batch holds the ledger entries, the counters and the open stakes, followed by two parts that
  // stay empty in these cases.
  for (const Case& c : cases)
    EXPECT_EQ(store->ApplyLedgerBatch({c.entries, c.counters, {}, {}, {}}), c.outcome) << c.what;
  const services::UserData p1 = *store->ReadUserData("P1").value;
  const services::UserData p2 = *store->ReadUserData("P2").value;
  EXPECT_EQ(p1.at("Coins").value, "400");
  // One game, though three batches tried to count it: the repeat and the refused match added
  // nothing.
  EXPECT_EQ(p1.at("GamesPlayed").value, "1");
  EXPECT_EQ(p1.at("TotalEarnings").value, "200");
  EXPECT_EQ(p1.at("TwoPlayerWins").value, "1");
  // The counter had no row before; the batch created it, and as Public.
  EXPECT_EQ(p1.at("TwoPlayerWins").permission, UserDataPermission::Public);
  // A figure that was not an integer counts from zero.
  EXPECT_EQ(p2.at("GamesPlayed").value, "1");
  // The counter had no row, so it started from 0, and 0 - 5 is held at 0.
  EXPECT_EQ(p2.at("TotalEarnings").value, "0");
  EXPECT_EQ(p2.at("Coins").value, "0");
  for (const char* id : {"P1", "P2"}) ExpectLedgerMatches(*store, id);
}

// Open stakes are opened and settled in the transaction of their ledger
// rows, and any node reads them back by node or match.
TEST_P(StoreTest, OpenStakesMoveWithTheirLedgerRows) {
  auto store = Open();
  ASSERT_TRUE(store->InsertAccount({"P1", "", 10}, IdentityKind::CustomId, "d1", 300));
  ASSERT_TRUE(store->InsertAccount({"P2", "", 11}, IdentityKind::CustomId, "d2", 50));
  // A stake names its match, account, amount and the node that runs the match. Its amount is
  // positive, while the matching ledger entry from debit is negative.
  const auto stake = [](const std::string& match, const std::string& id, int64_t amount,
                        const std::string& node) {
    return services::OpenStake{match, id, amount, node, 20};
  };
  const auto debit = [](const std::string& match, const std::string& id, int64_t amount) {
    return LedgerEntry{id, -amount, LedgerReason::MatchStake, match, 20};
  };
  // The third part of the batch is a pair of lists: the stakes to open, then the stakes to settle.
  // After this batch P1 has 200 and P2 has 0.
  ASSERT_EQ(
      store->ApplyLedgerBatch({{debit("m/1", "P1", 100), debit("m/1", "P2", 50)},
                               {},
                               {{stake("m/1", "P1", 100, "n1"), stake("m/1", "P2", 50, "n1")}, {}},
                               {},
                               {}}),
      LedgerOutcome::Applied);
  ASSERT_EQ(store->ApplyLedgerBatch(
                {{debit("m/2", "P1", 100)}, {}, {{stake("m/2", "P1", 100, "n2")}, {}}, {}, {}}),
            LedgerOutcome::Applied);
  // Refused: the stake it would open stays unopened.
  ASSERT_EQ(store->ApplyLedgerBatch(
                {{debit("m/3", "P2", 100)}, {}, {{stake("m/3", "P2", 100, "n2")}, {}}, {}, {}}),
            LedgerOutcome::NotEnoughCoins);
  // An empty node or match is no filter, so count("", "") covers every open stake.
  const auto count = [&](const std::string& node, const std::string& match) {
    return store->ReadOpenStakes(node, match).value->size();
  };
  // Two for m/1 and one for m/2; the refused m/3 opened none, because P2 had nothing left to pay
  // with.
  EXPECT_EQ(count("", ""), 3u);
  EXPECT_EQ(count("n1", ""), 2u);
  EXPECT_EQ(count("n2", ""), 1u);
  EXPECT_EQ(count("", "m/3"), 0u);
  // Both filters at once; the stake comes back with all the fields it was opened with.
  EXPECT_EQ(*store->ReadOpenStakes("n2", "m/2").value,
            (std::vector<services::OpenStake>{stake("m/2", "P1", 100, "n2")}));
  // A refund settles the stake; the same refund again settles nothing more.
  const LedgerEntry refund{"P1", 100, LedgerReason::Refund, "m/2", 30};
  // A stake is settled by its match and account alone: the amount 0 and the empty node given here
  // differ from the stored 100 and "n2", and it is closed all the same.
  const services::OpenStakeChange settled{{}, {stake("m/2", "P1", 0, "")}};
  EXPECT_EQ(store->ApplyLedgerBatch({{refund}, {}, settled, {}, {}}), LedgerOutcome::Applied);
  // The ledger entry is recognised as a repeat, so P1 is not refunded twice.
  EXPECT_EQ(store->ApplyLedgerBatch({{refund}, {}, settled, {}, {}}),
            LedgerOutcome::AlreadyApplied);
  EXPECT_EQ(count("n2", ""), 0u);
  // Settling P1's stake in m/2 leaves his stake in m/1 open.
  EXPECT_EQ(count("n1", ""), 2u);
  // 300 - 100 - 100 + 100.
  EXPECT_EQ(Balance(*store, "P1"), "200");
  for (const char* id : {"P1", "P2"}) ExpectLedgerMatches(*store, id);
}

TEST_P(StoreTest, AStoredBalanceBecomesTheOpeningLedgerRow) {
  // In order: a normal balance, one below zero, no number, zero, a number too long for 64 bits,
  // and a text with a minus in the middle. Only the first two give an opening row.
  const std::vector<std::string> balances = {"5000", "-20", "abc", "0", "99999999999999999999",
                                             "1-2"};
  MakeFirstSchemaDatabase(balances);
  // Opening the store is what runs the migrations.
  auto store = Open();
  EXPECT_EQ(StoredVersion(), kStoreSchemaVersion);
  // The time 100 is that of the stored Coins row, not the time of the migration.
  EXPECT_EQ(*store->ReadLedger("A0").value,
            (std::vector<LedgerEntry>{{"A0", 5000, LedgerReason::OpeningBalance, "", 100}}));
  EXPECT_EQ(store->ReadLedger("A1").value->at(0).amount, -20);
  // Zero needs no row, and the other three are not readable as balances.
  for (const char* none : {"A2", "A3", "A4", "A5"})
    EXPECT_TRUE(store->ReadLedger(none).value->empty()) << none;
  for (size_t i = 0; i < balances.size(); ++i) {
    const std::string id = "A" + std::to_string(i);
    EXPECT_EQ(Balance(*store, id), balances[i]) << "the stored text stays";
    // Holds for the unreadable texts too: they have no ledger rows, so the audit has to count them
    // as 0.
    ExpectLedgerMatches(*store, id);
  }
  // A balance the migration could not read counts as zero from then on.
  EXPECT_EQ(store->ApplyLedger({{"A2", 7, LedgerReason::DailyReward, "day-1", 200}}),
            LedgerOutcome::Applied);
  // 0 + 7: the unreadable text is replaced by a proper balance at the first change.
  EXPECT_EQ(Balance(*store, "A2"), "7");
  // One below zero may still be paid into, never taken from.
  EXPECT_EQ(store->ApplyLedger({{"A1", -1, LedgerReason::MatchStake, "r", 201}}),
            LedgerOutcome::NotEnoughCoins);
  EXPECT_EQ(store->ApplyLedger({{"A1", 25, LedgerReason::Refund, "r", 202}}),
            LedgerOutcome::Applied);
  // -20 + 25; the refused stake of 1 took nothing.
  EXPECT_EQ(Balance(*store, "A1"), "5");
}

// A revocation lasts while its ticket could be used, and no longer.
TEST_P(StoreTest, RevokedTicketsAreKeptUntilTheyExpire) {
  // RevokeTicket takes the ticket's signature, its account, the time the ticket expires and the
  // time now. Old entries are dropped during a later revocation, so the times passed here drive
  // the clean-up and no real clock is involved.
  auto store = Open();
  ASSERT_TRUE(store->InsertAccount({"P1", "", 1}, IdentityKind::CustomId, "d"));
  ASSERT_TRUE(store->RevokeTicket("sig-a", "P1", 1000, 10));
  ASSERT_TRUE(store->RevokeTicket("sig-a", "P1", 1000, 11));  // twice is once
  // Like other writes for an account that does not exist, it is refused.
  EXPECT_FALSE(store->RevokeTicket("sig-x", "ghost", 1000, 12));
  EXPECT_TRUE(*store->IsTicketRevoked("sig-a").value);
  EXPECT_FALSE(*store->IsTicketRevoked("sig-b").value);
  // A revocation made after sig-a expired forgets sig-a.
  ASSERT_TRUE(store->RevokeTicket("sig-b", "P1", 5000, 1000));
  // sig-a expires at 1000 and sig-b was revoked at exactly 1000, so a ticket counts as expired
  // from its expiry time on.
  EXPECT_FALSE(*store->IsTicketRevoked("sig-a").value);
  EXPECT_TRUE(*store->IsTicketRevoked("sig-b").value);
}

// A ticket's check reads the account and the revocation together; each
// store answers what the two reads would.
TEST_P(StoreTest, ATicketCheckReadsTheAccountAndItsRevocation) {
  auto store = Open();
  ASSERT_TRUE(store->InsertAccount({"P1", "Ann", 7}, IdentityKind::CustomId, "d"));
  // Revoked at 10 and expiring at 1000; nothing later is revoked here, so the entry stays.
  ASSERT_TRUE(store->RevokeTicket("sig-gone", "P1", 1000, 10));
  struct Case {
    const char* what;
    std::string player, ticket;
    bool account, revoked;
  };
  const std::vector<Case> cases = {
      {"a live ticket", "P1", "sig-live", true, false},
      {"a revoked ticket", "P1", "sig-gone", true, true},
      {"no such account", "P9", "sig-live", false, false},
  };
  for (const Case& k : cases) {
    const BackendStore::TicketCheck check = store->CheckTicket(k.player, k.ticket);
    // A missing account is an answer and not a failure: failed stays false and the value is empty.
    ASSERT_FALSE(check.account.failed || check.revoked.failed) << k.what;
    EXPECT_EQ(check.account.value.has_value(), k.account) << k.what;
    if (k.account) {
      EXPECT_EQ(check.account.value->display_name, "Ann") << k.what;
      EXPECT_EQ(check.account.value->created_ms, 7) << k.what;
    }
    // The revocation is answered even when there is no account, so this value is present in all
    // three cases.
    EXPECT_EQ(*check.revoked.value, k.revoked) << k.what;
  }
}

// How many keys a write would leave, on each store, whatever the keys
// hold (the PostgreSQL store sends them as one array).
TEST_P(StoreTest, CountsTheKeysAWriteWouldLeaveWhateverTheyHold) {
  auto store = Open();
  ASSERT_TRUE(store->InsertAccount({"P1", "", 1}, IdentityKind::CustomId, "d"));
  const services::UserDataRecord row{"v", 1, UserDataPermission::Private};
  // A quote, a comma and braces have a meaning of their own in a PostgreSQL array, so a key sent
  // without proper quoting would be split or misread.
  ASSERT_TRUE(store->WriteUserData("P1", {{"a", row}, {"q\"uote", row}, {"b,{c}", row}}));
  struct Case {
    const char* what;
    std::string player;
    services::UserData rows;
    size_t want;
  };
  // Three keys are stored, and only keys not among them add to the count: "new" and the one with
  // the backslash make 5. In "a key like two", the stored "b,{c}" is one key, so "b" and "{c}" are
  // both new, again 5; a store that split it at the comma would say 3. P2 has no account and
  // simply starts from 0.
  const std::vector<Case> cases = {
      {"nothing written", "P1", {}, 3},
      {"only stored keys", "P1", {{"a", row}, {"q\"uote", row}, {"b,{c}", row}}, 3},
      {"new keys", "P1", {{"a", row}, {"new", row}, {"back\\slash", row}}, 5},
      {"a key like two", "P1", {{"b", row}, {"{c}", row}}, 5},
      {"another player", "P2", {{"a", row}}, 1},
  };
  for (const Case& k : cases) {
    const auto count = store->CountKeysAfterWrite(k.player, k.rows);
    ASSERT_FALSE(count.failed) << k.what;
    EXPECT_EQ(count.value, k.want) << k.what;
  }
}

// Callers changing one balance at once on several connections: none of
// their changes is lost.
TEST_P(StoreTest, ConcurrentCoinChangesOfOneAccountAllCount) {
  // One connection fewer than there are threads, so callers also have to wait for each other in
  // the pool.
  auto store = Open(/*pool_size=*/3);
  ASSERT_TRUE(store->InsertAccount({"P1", "", 1}, IdentityKind::CustomId, "d", 1000));
  constexpr int kThreads = 4;
  constexpr int kChanges = 15;
  std::atomic<int> refused = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each change has its own reference, such as "2-7", so none is taken for a repeat. The two
      // even threads take at most 30 of the 1000 coins, so none can be refused for lack of coins
      // either.
      for (int i = 0; i < kChanges; ++i)
        if (store->ApplyLedger({{"P1", t % 2 ? 3 : -1, LedgerReason::Wheel,
                                 fmt::format("{}-{}", t, i), i}}) != LedgerOutcome::Applied)
          ++refused;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(refused, 0);
  // Two threads add 3 and two take 1, fifteen times each: 1000 + 15 * 2 * 2 = 1060. A lost update
  // would leave another figure.
  EXPECT_EQ(Balance(*store, "P1"), std::to_string(1000 + kChanges * (kThreads / 2) * (3 - 1)));
  ExpectLedgerMatches(*store, "P1");
}

TEST_P(StoreTest, KeepsAccountsIdentitiesAndDataAcrossReopening) {
  // Used below as an identity, a display name and a data key, so each of these has to reach the
  // database as a value and not as part of the SQL.
  const std::string hostile = "x'); DROP TABLE accounts; --";
  {
    auto store = Open();
    ASSERT_TRUE(store->InsertAccount({"P1", "", 10}, IdentityKind::CustomId, hostile));
    ASSERT_TRUE(store->InsertAccount({"P2", "", 11}, IdentityKind::CustomId, "dev-2"));
    // Taken id or identity: refused, nothing written.
    EXPECT_FALSE(store->InsertAccount({"P1", "", 12}, IdentityKind::CustomId, "dev-3"));
    // The other way round from the line above: the id P3 is free but the identity is taken, so the
    // account must not be left behind without one.
    EXPECT_FALSE(store->InsertAccount({"P3", "", 12}, IdentityKind::CustomId, hostile));
    EXPECT_FALSE(store->FindAccount("P3").value);
    EXPECT_FALSE(store->FindIdentityOwner(IdentityKind::CustomId, "dev-3").value);
    ASSERT_TRUE(store->SetDisplayName("P1", hostile));
    EXPECT_FALSE(store->SetDisplayName("nobody", "x"));
    ASSERT_TRUE(
        store->WriteUserData("P1", {{"Coins", {"100", 5, UserDataPermission::Public}},
                                    {hostile, {"Grüße\n'\"", 6, UserDataPermission::Private}}}));
    // Replaces the Coins row only; the row under the hostile key has to survive a write that does
    // not mention it.
    ASSERT_TRUE(store->WriteUserData("P1", {{"Coins", {"250", 7, UserDataPermission::Public}}}));
    // Writing for an account that does not exist fails as a whole.
    EXPECT_FALSE(store->WriteUserData("ghost", {{"Coins", {"1", 1, UserDataPermission::Public}}}));
    // Checked again after the reopen: no owner may be stored for "fb-0".
    EXPECT_FALSE(store->LinkIdentity(IdentityKind::Social, "fb-0", "ghost"));
    ASSERT_TRUE(store->LinkIdentity(IdentityKind::Social, "fb-1", "P2"));
    ASSERT_TRUE(store->LinkIdentity(IdentityKind::Social, "fb-1", "P1"));  // moves it
    // Times in milliseconds need more than 32 bits.
    ASSERT_TRUE(store->InsertAccount({"P4", "", int64_t{1} << 41}, IdentityKind::Social, "fb-4"));
  }
  auto store = Open();
  EXPECT_EQ(StoredVersion(), kStoreSchemaVersion);
  EXPECT_EQ(store->FindAccount("P1").value->display_name, hostile);
  EXPECT_EQ(store->FindAccount("P4").value->created_ms, int64_t{1} << 41);
  EXPECT_EQ(*store->FindIdentityOwner(IdentityKind::CustomId, hostile).value, "P1");
  EXPECT_EQ(*store->FindIdentityOwner(IdentityKind::Social, "fb-1").value, "P1");
  // The link moved to P1, so looking it up from P2's side must find nothing either.
  EXPECT_FALSE(store->FindIdentityOf("P2", IdentityKind::Social).value);
  EXPECT_EQ(*store->FindIdentityOf("P1", IdentityKind::Social).value, "fb-1");
  EXPECT_FALSE(store->FindIdentityOwner(IdentityKind::Social, "fb-0").value);
  const services::UserData data = *store->ReadUserData("P1").value;
  // Coins and the hostile key: the second write of Coins updated its row and did not add one.
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data.at("Coins"), (services::UserDataRecord{"250", 7, UserDataPermission::Public}));
  EXPECT_EQ(data.at(hostile).value, "Grüße\n'\"");
  EXPECT_EQ(data.at(hostile).permission, UserDataPermission::Private);
  EXPECT_TRUE(store->ReadUserData("P2").value->empty());
  // Reading an unknown account is no error, unlike writing to one.
  EXPECT_FALSE(store->ReadUserData("ghost").failed);
}

TEST_P(StoreTest, RefusesANewerSchemaAndLeavesTheDataAlone) {
  {
    auto store = Open();
    ASSERT_TRUE(store->InsertAccount({"P1", "", 1}, IdentityKind::CustomId, "d"));
  }
  // A database written by a later version of the server.
  ForgeVersion(99);
  // A try block instead of EXPECT_THROW, because the message is checked as well: it has to tell
  // the operator that the schema is newer.
  try {
    Open();
    ADD_FAILURE() << "a newer schema was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
  }
  // The refused open must not set the version back to its own.
  EXPECT_EQ(StoredVersion(), 99);
  // With the right version restored the database opens again and the account is still there, so
  // the refusal changed nothing.
  ForgeVersion(kStoreSchemaVersion);
  EXPECT_TRUE(Open()->FindAccount("P1").value);
}

TEST_P(StoreTest, BackendLogicRunsOnIt) {
  auto store = Open();
  Logic logic(*store);
  services::BackendLogic& backend = logic.backend;
  // The request holds the title id, the custom id, the wish to create an account if there is none,
  // and the guest secret. The last argument of each backend call is the time.
  const auto login =
      backend.LoginWithCustomId({"A1B2C", "dev", true, "dev/guest-secret-0123456789"}, 1000);
  ASSERT_TRUE(login.ok());
  EXPECT_TRUE(login.value().newly_created);
  const std::string ticket = login.value().session_ticket;
  ASSERT_TRUE(backend.UpdateUserData(ticket, {"", {{"Coins", "5"}, {"XP", "1"}}}, 1001).ok());
  // One bad key: nothing of the request is stored.
  EXPECT_FALSE(
      backend.UpdateUserData(ticket, {"", {{"Coins", "9"}, {"bad key!", "1"}}}, 1002).ok());
  // Still the 5 of the first update: the 9 came together with a bad key.
  EXPECT_EQ(backend.GetUserData(ticket, {}, 1003).value().at("Coins").value, "5");
  // Creating is allowed again, but the identity exists by now, so the same login finds the account
  // instead.
  EXPECT_FALSE(
      backend.LoginWithCustomId({"A1B2C", "dev", true, "dev/guest-secret-0123456789"}, 1004)
          .value()
          .newly_created);
}

// The local social network's users are stored: after a restart a token it
// handed out still logs into the linked account, with its name and
// permissions.
TEST_P(StoreTest, ASocialLinkedAccountIsFoundAfterARestart) {
  const std::string name = "Zoë 'x'); DROP TABLE accounts; --";
  // Declared outside the scope below: these two strings are all that is carried over the restart.
  std::string token, player_id;
  {
    auto store = Open();
    Logic logic(*store);
    // "bogus" is no known permission and must not make the login fail.
    token =
        logic.social.Login({"zoe", name}, {"email", "public_profile", "bogus"}, 1000).token->token;
    const auto login = logic.backend.LoginWithSocial({"A1B2C", token, true}, 1001);
    ASSERT_TRUE(login.ok());
    player_id = login.value().player_id;
  }
  auto store = Open();
  Logic logic(*store);
  // This time creating an account is not allowed, so the login can succeed only if the link was
  // stored.
  const auto again = logic.backend.LoginWithSocial({"A1B2C", token, false}, 2000);
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_EQ(again.value().player_id, player_id);
  const platform::GraphResult me = logic.social.Graph(token, "me?fields=id,name,email", 2001);
  EXPECT_EQ(me.error, "");
  EXPECT_EQ(me.result.at("name"), name);
  // The address is made from the user's id, so it needs no column to be compared with.
  EXPECT_EQ(me.result.at("email"), me.result.at("id") + "@local-social.invalid");
  // Logging in again gives the same user; fewer permissions are kept as fewer.
  const auto relogin = logic.social.Login({"zoe", ""}, {"public_profile"}, 2002).token;
  // Same login name, so the same user, even though the display name was left empty this time.
  EXPECT_EQ(relogin->user_id, me.result.at("id"));
  EXPECT_EQ(relogin->permissions, std::vector<std::string>{"public_profile"});
  // This is the old token, issued when email was still granted: permissions are taken from the
  // stored user and not from the token.
  EXPECT_FALSE(logic.social.Graph(token, "me?fields=email", 2003).result.count("email"));
  // A well-signed token for a user this store never saw is refused.
  services::LocalSocialIdentityProvider unsaved("storage-test-social-0123456789abcdef");
  // Same key as the social provider in Logic but no store behind it, so the signature is right and
  // only the user is unknown.
  const std::string stranger = unsaved.Login({"ann", "Ann"}, {}, 2004).token->token;
  EXPECT_FALSE(logic.social.VerifyAccessToken(stranger, 2005));
}

// More callers than pooled connections: every write lands, and of several
// callers creating one identity at once exactly one wins.
TEST_P(StoreTest, ConcurrentCallersShareItSafely) {
  // Six threads share two connections, so most of them wait for one at any moment.
  auto store = Open(/*pool_size=*/2);
  constexpr int kThreads = 6;
  constexpr int kWrites = 20;
  std::atomic<int> winners = 0;
  std::atomic<int> failed = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      const std::string id = "P" + std::to_string(t);
      // All threads ask for the same identity with different account ids, so the identity alone
      // decides who wins. Losing is expected and does not count as a failure.
      if (store->InsertAccount({id, "", t}, IdentityKind::CustomId, "shared-device")) ++winners;
      // The "x" account has an id and an identity of its own, so this insert must succeed in every
      // thread. The writes below go to it because the first account exists only for the winner.
      if (!store->InsertAccount({id + "x", "", t}, IdentityKind::CustomId, id)) ++failed;
      for (int i = 0; i < kWrites; ++i)
        if (!store->WriteUserData(id + "x", {{"K" + std::to_string(i),
                                              {std::to_string(i), i, UserDataPermission::Public}}}))
          ++failed;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(winners, 1);
  EXPECT_EQ(failed, 0);
  // Each thread wrote its own twenty keys, one per call; a write dropped under load would show as
  // a smaller number.
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(store->ReadUserData("P" + std::to_string(t) + "x").value->size(), size_t{kWrites});
}

// The backend's first logins of one identity racing on the store: every
// caller gets in, all on one account.
TEST_P(StoreTest, RacingFirstLoginsOfOneIdentityShareOneAccount) {
  auto store = Open();
  Logic logic(*store);
  services::BackendLogic& backend = logic.backend;
  constexpr int kThreads = 6;
  // Sized before the threads start, so each one writes only its own element and no lock is needed.
  std::vector<std::string> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Every caller sends the same secret, so losing the race to create the account must end in a
      // login to the winner's.
      const auto login = backend.LoginWithCustomId(
          {"A1B2C", "one-device", true, "one-device/guest-secret-0123456789"}, 1000 + t);
      if (login.ok()) ids[t] = login.value().player_id;
    });
  for (auto& thread : threads) thread.join();
  for (const std::string& id : ids) EXPECT_EQ(id, ids.front());
  // Needed beside the loop above: if every login had failed, all ids would be empty and therefore
  // equal.
  EXPECT_FALSE(ids.front().empty());
}

// The same cases are instantiated once per store; the prefix in the test name lets one store be
// run alone.
INSTANTIATE_TEST_SUITE_P(Sqlite, StoreTest, ::testing::Values(StoreKind::Sqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, StoreTest, ::testing::Values(StoreKind::Postgres));

// What only the PostgreSQL store has: a pool whose connections can break.
class PostgresStoreTest : public StoreTest {};

TEST_P(PostgresStoreTest, RecoversWhenTheDatabaseCutsItsConnections) {
  auto store = Open();
  ASSERT_TRUE(store->InsertAccount({"P1", "", 1}, IdentityKind::CustomId, "d"));
  // Store connections carry the schema's name as their application name, so only this test's
  // connections are cut and not those of others on the server.
  schema_->Run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" +
               schema_->name() + "'");
  // The call that meets a cut connection may fail (never crash); later ones work.
  (void)store->FindAccount("P1");
  // At most one call is lost: the very next one has to work, on a connection opened anew if need
  // be.
  EXPECT_TRUE(store->WriteUserData("P1", {{"Coins", {"3", 2, UserDataPermission::Public}}}));
  EXPECT_EQ(store->ReadUserData("P1").value->at("Coins").value, "3");
}

TEST_P(PostgresStoreTest, AnUnreachableDatabaseStopsTheOpenWithAReason) {
  try {
    // Nothing is expected to listen on port 1, and connect_timeout bounds the wait where the
    // attempt is not refused at once.
    PostgresBackendStore store({"host=127.0.0.1 port=1 connect_timeout=2", 1});
    ADD_FAILURE() << "opened a database on port 1";
  } catch (const std::runtime_error& e) {
    // The reason must name the database, so that the operator knows which part did not start.
    EXPECT_NE(std::string(e.what()).find("PostgreSQL"), std::string::npos) << e.what();
  }
}

// Deriving from StoreTest brings its helpers but not its cases, so this suite needs an
// instantiation of its own, for PostgreSQL only.
INSTANTIATE_TEST_SUITE_P(Postgres, PostgresStoreTest, ::testing::Values(StoreKind::Postgres));

TEST(SqliteStore, RefusesFilesItCannotUseAndLeavesThemAlone) {
  TempDir dir;
  const std::string garbage = dir.File("garbage.db");
  // Has no SQLite header. The stream is a temporary, so the file is written and closed by the end
  // of this statement.
  std::ofstream(garbage) << std::string(8192, 'g');
  EXPECT_THROW(SqliteBackendStore{garbage}, std::runtime_error);
  EXPECT_EQ(ReadAll(garbage), std::string(8192, 'g'));
  // The store does not create missing folders for its database.
  EXPECT_THROW(SqliteBackendStore{dir.File("no/such/folder/z.db")}, std::runtime_error);
}

TEST(SigningKey, GeneratedOnceWithOwnerOnlyPermissionsAndRefusedWhenShared) {
  TempDir dir;
  ServerConfig config = DefaultServerConfig();
  // The keys folder does not exist yet: loading the key has to create it along with the file.
  config.signing_key_file = dir.File("keys/server.key");
  std::string source;
  const std::string key = LoadSigningKey(config, &source);
  EXPECT_GE(key.size(), 32u);
  EXPECT_EQ(source.find(key), std::string::npos);  // the log line names the file, not the key
  struct stat info {};
  ASSERT_EQ(::stat(config.signing_key_file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  // The second load reads the file back instead of making a new key. source may be null when the
  // caller does not want it.
  EXPECT_EQ(LoadSigningKey(config, nullptr), key);

  ::chmod(config.signing_key_file.c_str(), 0644);
  EXPECT_THROW(LoadSigningKey(config, nullptr), std::runtime_error);

  // Too short to be used, so it is refused rather than replaced by the key file.
  config.signing_key = "short";
  EXPECT_THROW(LoadSigningKey(config, nullptr), std::runtime_error);
  config.signing_key = std::string(40, 'k');
  // The key file is still at mode 0644, which was refused above. That this succeeds shows that a
  // key given in the configuration is taken without looking at the file.
  EXPECT_EQ(LoadSigningKey(config, &source), std::string(40, 'k'));
  EXPECT_EQ(source, "configuration");
  // The same key with another label gives another key, so the derived keys do not stand in for one
  // another.
  EXPECT_NE(DeriveKey(key, "a"), DeriveKey(key, "b"));
}

// The one rule for a file holding a secret: nothing for "others".
TEST(SigningKey, FilesHoldingASecretMustNotBeReadableByOthers) {
  TempDir dir;
  ServerConfig config = DefaultServerConfig();
  config.signing_key_file = dir.File("server.key");
  // The newline is not part of the key: the loaded key is compared with the 64 letters alone.
  std::ofstream(config.signing_key_file) << std::string(64, 'a') << "\n";
  const std::string inline_key = dir.File("inline.json");
  std::ofstream(inline_key) << R"({"signing_key": ")" << std::string(40, 'k') << R"("})";
  const std::string no_key = dir.File("plain.json");
  std::ofstream(no_key) << R"({"threads": 3})";
  // Only the last digit decides: 0640 lets the group read and is accepted, while 0604 is refused
  // although the group has no access.
  for (const auto& [mode, allowed] : std::vector<std::pair<mode_t, bool>>{
           {0600, true}, {0640, true}, {0644, false}, {0604, false}}) {
    ::chmod(config.signing_key_file.c_str(), mode);
    ::chmod(inline_key.c_str(), mode);
    ::chmod(no_key.c_str(), mode);
    // A fresh configuration for each mode, so that a key applied in one round cannot hide a
    // failure in the next.
    ServerConfig from_file = DefaultServerConfig();
    if (allowed) {
      EXPECT_EQ(LoadSigningKey(config, nullptr), std::string(64, 'a')) << std::oct << mode;
      EXPECT_NO_THROW(ApplyConfigFile(inline_key, from_file)) << std::oct << mode;
    } else {
      EXPECT_THROW(LoadSigningKey(config, nullptr), std::runtime_error) << std::oct << mode;
      try {
        ApplyConfigFile(inline_key, from_file);
        ADD_FAILURE() << "an inline key in a file of mode " << std::oct << mode;
      } catch (const std::runtime_error& e) {
        // The text is checked because ApplyConfigFile throws for other reasons too, such as an
        // unknown key.
        EXPECT_NE(std::string(e.what()).find("readable by others"), std::string::npos);
      }
    }
    // Without a secret in it, the file may be read by anyone.
    EXPECT_NO_THROW(ApplyConfigFile(no_key, from_file)) << std::oct << mode;
  }
}

// A write learns how many keys the player would hold without reading his rows.
TEST(SqliteStore, CountsTheKeysAWriteWouldLeave) {
  TempDir dir;
  SqliteBackendStore store(dir.File("server.db"), {});
  ASSERT_TRUE(store.InsertAccount({"P1", "", 1}, IdentityKind::CustomId, "dev"));
  const services::UserDataRecord row{"v", 1, UserDataPermission::Private};
  // Counted before anything is written: the answer is what the write would leave, and asking does
  // not store the row.
  EXPECT_EQ(store.CountKeysAfterWrite("P1", {{"a", row}}).value, 1u);
  ASSERT_TRUE(store.WriteUserData("P1", {{"a", row}, {"b", row}}));
  // "a" is stored already and only "c" is new: 2 + 1.
  EXPECT_EQ(store.CountKeysAfterWrite("P1", {{"a", row}, {"c", row}}).value, 3u);
  EXPECT_EQ(store.CountKeysAfterWrite("P1", {}).value, 2u);
  EXPECT_EQ(store.CountKeysAfterWrite("P2", {{"a", row}}).value, 1u);
}

TEST(SqliteStore, DatabaseFilesAreTheOwnersOnly) {
  TempDir dir;
  const std::string path = dir.File("server.db");
  {
    SqliteBackendStore store(path, {});
    ASSERT_TRUE(store.InsertAccount({"P1", "", 1}, IdentityKind::CustomId, "dev"));
    // SQLite keeps the -wal and -shm files beside the database while it is open in WAL mode, and
    // normally removes them at the last close. So they are checked inside the scope, after a
    // write, with the store still open.
    for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
      struct stat info {};
      ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
      EXPECT_EQ(info.st_mode & 0777, 0600) << file;
    }
  }
  // A database left readable by others is narrowed when it is opened.
  ::chmod(path.c_str(), 0644);
  // The mode is corrected by opening alone; no write is needed.
  SqliteBackendStore reopened(path, {});
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST(ServerConfigFile, AppliesKnownKeysAndRefusesEverythingElse) {
  TempDir dir;
  const std::string path = dir.File("config.json");
  std::ofstream(path) << R"({"listen": "0.0.0.0:9000", "db": "/tmp/x.db", "threads": 3,
                              "title_id": "4F2A9", "room_rate_per_account": {"per_second": 5, "burst": 9},
                              "max_message_bytes": 2048, "backend_threads": 8,
                              "max_connections_per_address": 12,
                              "lobby_rate_per_member": {"per_second": 2, "burst": 4},
                              "max_lobby_pending": 7})";
  ServerConfig config = DefaultServerConfig();
  ApplyConfigFile(path, config);
  // The single "listen" text is split at the colon into host and port.
  EXPECT_EQ(config.listen_host, "0.0.0.0");
  EXPECT_EQ(config.listen_port, 9000);
  EXPECT_EQ(config.db_path, "/tmp/x.db");
  EXPECT_EQ(config.threads, 3);
  EXPECT_EQ(config.backend.title_id, "4F2A9");
  EXPECT_EQ(config.rate_limits.room_per_account.burst, 9);
  EXPECT_EQ(config.limits.max_message_bytes, 2048u);
  EXPECT_EQ(config.backend_threads, 8);
  EXPECT_EQ(config.limits.max_connections_per_address, 12u);
  EXPECT_EQ(config.rooms.limits.lobby_updates_per_second, 2);
  EXPECT_EQ(config.rooms.limits.lobby_update_burst, 4);
  EXPECT_EQ(config.rooms.limits.max_lobby_pending, 7u);
  // Anyone may log in to the local social network: only when configured,
  // whatever the address (a reverse proxy makes every client loopback).
  EXPECT_FALSE(LocalSocialEnabled(config));
  config.local_social = true;
  EXPECT_TRUE(LocalSocialEnabled(config));
  ServerConfig loopback = DefaultServerConfig();
  ParseListen("127.0.0.1:7350", loopback);
  // Listening on loopback only does not switch it on either.
  EXPECT_FALSE(LocalSocialEnabled(loopback));

  // In order: an unknown key, a text for a number, a number out of range, an address without a
  // port, JSON that is no object, broken JSON, a negative rate, zero threads, and a number where
  // an object belongs. A misspelt key must stop the start, or its setting would silently stay at
  // the default.
  for (const char* bad :
       {R"({"thraeds": 3})", R"({"threads": "3"})", R"({"threads": 0})", R"({"listen": "nohost"})",
        "[1]", "{broken", R"({"room_rate_per_account": {"per_second": -1, "burst": 2}})",
        R"({"backend_threads": 0})", R"({"lobby_rate_per_member": 5})"}) {
    // Truncates the previous round's text; without that nothing of it may remain, as the rounds
    // share one path.
    std::ofstream(path, std::ios::trunc) << bad;
    ServerConfig c = DefaultServerConfig();
    EXPECT_ANY_THROW(ApplyConfigFile(path, c)) << bad;
  }
  // A config file that was named but is missing is an error and not a reason to use the defaults.
  EXPECT_THROW(ApplyConfigFile(dir.File("missing.json"), config), std::runtime_error);
}

TEST(ServerConfigFile, PostgresNeedsAConnectionStringAndANamedKey) {
  TempDir dir;
  const std::string path = dir.File("config.json");
  std::ofstream(path) << R"({"store": "postgres", "pg": "host=db dbname=z", "pg_pool_size": 8})";
  ServerConfig config = DefaultServerConfig();
  ApplyConfigFile(path, config);
  EXPECT_EQ(config.store, StoreKind::Postgres);
  EXPECT_EQ(config.pg_conninfo, "host=db dbname=z");
  EXPECT_EQ(config.pg_pool_size, 8);
  // Nodes sharing the database must share the key: a random one is refused.
  EXPECT_THROW(CheckStoreSettings(config), std::runtime_error);
  // Naming the file is enough for this check; the file itself does not exist here.
  config.signing_key_file = dir.File("server.key");
  EXPECT_NO_THROW(CheckStoreSettings(config));
  // The key is still named, so the refusal now comes from the missing connection string.
  config.pg_conninfo.clear();
  EXPECT_THROW(CheckStoreSettings(config), std::runtime_error);
  // The default settings name no key and no connection string and still pass: both are demands of
  // the PostgreSQL store.
  EXPECT_NO_THROW(CheckStoreSettings(DefaultServerConfig()));

  for (const char* bad : {R"({"store": "mysql"})", R"({"pg_pool_size": 0})", R"({"pg": 5})"}) {
    std::ofstream(path, std::ios::trunc) << bad;
    ServerConfig c = DefaultServerConfig();
    EXPECT_ANY_THROW(ApplyConfigFile(path, c)) << bad;
  }
  // A password in the connection string is a secret like the signing key.
  std::ofstream(path, std::ios::trunc) << R"({"pg": "host=db password=hunter2"})";
  ::chmod(path.c_str(), 0644);
  ServerConfig c = DefaultServerConfig();
  // The content is the same in both checks and only the mode changes, so it is the mode that is
  // refused.
  EXPECT_THROW(ApplyConfigFile(path, c), std::runtime_error);
  ::chmod(path.c_str(), 0600);
  EXPECT_NO_THROW(ApplyConfigFile(path, c));
}

}  // namespace
}  // namespace zelmora::server
