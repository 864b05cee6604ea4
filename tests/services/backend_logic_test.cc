/*
 * Runs BackendLogic against an in-memory store with a local token issuer and a local social
 * provider, so logins, user data, linking, logouts and room tokens are tested without a server. A
 * test logs in first, takes the session ticket from the LoginResult and hands it to later calls
 * together with the time. Refusals are checked by error code, and many are followed by a read
 * through the backend or the store to show that nothing changed. The ledger test builds its own
 * backend, because the fixture sets the starting coins to zero.
 */
#include "services/backend/backend_logic.h"

#include <gtest/gtest.h>

#include "services/backend/ledger_transaction.h"
#include "services/backend/local_social_identity_provider.h"
#include "services/backend/memory_backend_store.h"

namespace zelmora::services {
namespace {

using platform::UserDataPermission;

constexpr const char* kTitle = "1A2B3";
constexpr const char* kApp = "00000000-0000-4000-8000-000000000001";

// GoogleTest builds a new fixture for each test, so accounts, tickets and the failing switch of
// the store never leak from one test into the next. The store is reachable beside the backend,
// which lets a test count accounts or make storage fail behind the backend's back.
class BackendTest : public ::testing::Test {
 protected:
  // The backend is declared after the store, the tokens and the social provider, and members are
  // built in declaration order, so all three exist when it receives them. Moving it above them
  // would hand it objects not yet constructed.
  BackendTest() : backend(MakeConfig(), store, tokens, social) {}

  static BackendConfig MakeConfig() {
    BackendConfig config;
    config.title_id = kTitle;
    config.room_service_app_ids = {kApp};
    // Small limits keep the limit test short: five keys in one update are too many, and so is a
    // seventh key for one player.
    config.limits.max_keys_per_update = 4;
    config.limits.max_keys_per_player = 6;
    // New accounts without data; the ledger's tests give them coins.
    config.starting_coins_guest = config.starting_coins_social = 0;
    return config;
  }

  // Logs in as the device would, with the secret it keeps.
  LoginResult Guest(const std::string& device_id) {
    // The third field allows creating the account. With it true an unknown device gets a new
    // account and a known one gets its own back, so calling this twice for one device is a plain
    // second login.
    auto outcome = backend.LoginWithCustomId({kTitle, device_id, true, Secret(device_id)}, now);
    EXPECT_TRUE(outcome.ok()) << outcome.error().message;
    return outcome.value();
  }
  // Derived from the device id, so a repeated login shows the same secret, and the secret of
  // another device is well formed yet wrong. The fixed suffix makes it long enough for a new
  // guest; a secret such as "short" is refused.
  static std::string Secret(const std::string& device_id) {
    return device_id + "/guest-secret-0123456789";
  }
  std::string SocialToken(const std::string& account) {
    return social.Login({account, account + " Name"}, {"public_profile"}, now).token->token;
  }
  // The refusal of a public write, or nothing when it succeeded.
  std::optional<BackendErrorCode> Write(const std::string& ticket,
                                        std::map<std::string, std::string> data,
                                        std::string player_id = {}) {
    // An empty player id means the caller's own data; naming another player is how a test tries to
    // write someone else's.
    auto outcome = backend.UpdateUserData(
        ticket, {std::move(player_id), std::move(data), UserDataPermission::Public}, now);
    if (outcome.ok()) return std::nullopt;
    return outcome.error().code;
  }

  MemoryBackendStore store;
  TokenIssuer tokens{"backend-test-signing-key-0123456789"};
  LocalSocialIdentityProvider social{"social-test-signing-key-012345678"};
  BackendLogic backend;
  // The clock is passed into each call and never read from the system, so tests reach an expiry by
  // passing a later time instead of waiting.
  int64_t now = 1'700'000'000'000;
};

TEST_F(BackendTest, CustomIdLoginCreatesOnceAndFindsTheSameAccountAfter) {
  const LoginResult first = Guest("device-1");
  EXPECT_TRUE(first.newly_created);
  EXPECT_EQ(first.player_id.size(), 16u);
  const LoginResult again = Guest("device-1");
  EXPECT_FALSE(again.newly_created);
  EXPECT_EQ(again.player_id, first.player_id);
  EXPECT_NE(Guest("device-2").player_id, first.player_id);

  // Creation is off here, so the unknown device is reported as not found. The empty secret does
  // not matter, since there is no account to compare it with.
  auto unknown = backend.LoginWithCustomId({kTitle, "device-3", false, ""}, now);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().code, BackendErrorCode::AccountNotFound);
  // device-1 exists and its secret is missing, yet the answer is about the title: the title is
  // judged before the secret.
  auto wrong_title = backend.LoginWithCustomId({"FFFFF", "device-1", true, ""}, now);
  EXPECT_EQ(wrong_title.error().code, BackendErrorCode::InvalidTitleId);
  auto empty = backend.LoginWithCustomId({kTitle, "", true, ""}, now);
  EXPECT_EQ(empty.error().code, BackendErrorCode::InvalidRequest);
  // Only device-1 and device-2 made accounts; the three refused logins left none behind.
  EXPECT_EQ(store.AccountCount(), 2u);
}

TEST_F(BackendTest, SessionTicketsAreCheckedOnEveryCall) {
  const LoginResult player = Guest("device-1");
  TokenIssuer stranger("not-the-backend-key-0123456789ab");
  // The forged ticket carries the right purpose, player and title and an expiry still ahead, so
  // only the signing key can give it away. The room token is the opposite case: signed with the
  // backend's own key, but issued for another purpose.
  const std::string forged = stranger.Issue({"session", player.player_id, kTitle, now + 60'000});
  const std::string room_token =
      backend.GetRoomServiceToken(player.session_ticket, kApp, now).value();
  for (const std::string& ticket : {forged, room_token, std::string("junk"), std::string()}) {
    auto read = backend.GetUserData(ticket, {}, now);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().code, BackendErrorCode::InvalidSessionTicket);
  }
  // A ticket lives exactly 24 hours and the end is exclusive: at now + 86,400,000 ms it is
  // refused, one millisecond earlier it still works.
  const int64_t day = 24LL * 60 * 60 * 1000;
  auto expired = backend.GetUserData(player.session_ticket, {}, now + day);
  EXPECT_EQ(expired.error().code, BackendErrorCode::InvalidSessionTicket);
  EXPECT_TRUE(backend.GetUserData(player.session_ticket, {}, now + day - 1).ok());
}

TEST_F(BackendTest, UserDataIsWrittenByItsOwnerAndReadPubliclyByOthers) {
  const LoginResult alice = Guest("alice"), bob = Guest("bob");
  ASSERT_TRUE(
      backend
          .UpdateUserData(
              alice.session_ticket,
              {"", {{"Coins", "5000"}, {"PlayerName", "Guest123456"}}, UserDataPermission::Public},
              now)
          .ok());
  // The second update adds to the first and does not replace it, which is why Alice reads three
  // keys below. Permission is set per update, so the private key needs a call of its own.
  ASSERT_TRUE(backend
                  .UpdateUserData(alice.session_ticket,
                                  {"", {{"Secret", "s"}}, UserDataPermission::Private}, now)
                  .ok());

  const UserData own = backend.GetUserData(alice.session_ticket, {}, now).value();
  EXPECT_EQ(own.size(), 3u);
  EXPECT_EQ(own.at("Coins"), (UserDataRecord{"5000", now, UserDataPermission::Public}));
  // An empty key list asks for everything the reader may see. Bob gets Coins and PlayerName; the
  // private key is left out silently, without an error that would reveal it.
  const UserData seen = backend.GetUserData(bob.session_ticket, {alice.player_id, {}}, now).value();
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen.count("Secret"));
  // A key that does not exist is skipped in the same way, so asking for Coins and Nope yields one
  // record.
  const UserData some =
      backend.GetUserData(bob.session_ticket, {alice.player_id, {"Coins", "Nope"}}, now).value();
  EXPECT_EQ(some.size(), 1u);
  // A well-formed id that belongs to nobody is a missing account, while an id that is not valid
  // UTF-8 is refused as a bad request.
  auto nobody = backend.GetUserData(bob.session_ticket, {"0000000000000000", {}}, now);
  EXPECT_EQ(nobody.error().code, BackendErrorCode::AccountNotFound);
  auto malformed = backend.GetUserData(bob.session_ticket, {"\xff", {}}, now);
  EXPECT_EQ(malformed.error().code, BackendErrorCode::InvalidRequest);

  // Bob cannot write Alice's data, whatever he names.
  EXPECT_EQ(Write(bob.session_ticket, {{"Coins", "1"}}, alice.player_id),
            BackendErrorCode::NotAuthorized);
  // The refusal alone would not prove that the value stayed, so Alice reads it back.
  EXPECT_EQ(backend.GetUserData(alice.session_ticket, {}, now).value().at("Coins").value, "5000");
}

TEST_F(BackendTest, UpdatesBeyondTheLimitsAreRefusedWhole) {
  const LoginResult p = Guest("p");
  struct Case {
    const char* what;
    std::map<std::string, std::string> data;
    BackendErrorCode code;
  };
  // The last three cases pair the offending key with a valid Coins. If an update were applied key
  // by key, Coins could be stored before or after the refusal, and the empty read after the loop
  // would catch it. The big value is 16 * 1024 + 1 = 16,385 bytes.
  const Case cases[] = {
      {"too many keys",
       {{"a", "1"}, {"b", "1"}, {"c", "1"}, {"d", "1"}, {"e", "1"}},
       BackendErrorCode::TooManyKeys},
      {"bad key", {{"Coins", "1"}, {"bad key", "1"}}, BackendErrorCode::InvalidKey},
      {"huge value",
       {{"Coins", "1"}, {"Big", std::string(16 * 1024 + 1, 'x')}},
       BackendErrorCode::ValueTooLarge},
      {"not utf-8", {{"Coins", "1"}, {"Name", "\xff"}}, BackendErrorCode::ValueTooLarge},
  };
  for (const Case& c : cases) EXPECT_EQ(Write(p.session_ticket, c.data), c.code) << c.what;
  EXPECT_TRUE(backend.GetUserData(p.session_ticket, {}, now).value().empty());

  // The per-player count is reached in steps: a to d make four keys, then e and f make six, while
  // a is only overwritten and does not count again. The next write would add g as a seventh key
  // and is refused whole, so a keeps "2" and never becomes "3".
  ASSERT_EQ(Write(p.session_ticket, {{"a", "1"}, {"b", "1"}, {"c", "1"}, {"d", "1"}}),
            std::nullopt);
  ASSERT_EQ(Write(p.session_ticket, {{"a", "2"}, {"e", "1"}, {"f", "1"}}), std::nullopt);
  EXPECT_EQ(Write(p.session_ticket, {{"a", "3"}, {"g", "1"}}), BackendErrorCode::TooManyKeys);
  EXPECT_EQ(backend.GetUserData(p.session_ticket, {}, now).value().at("a").value, "2");
}

TEST_F(BackendTest, StorageFailureChangesNothing) {
  const LoginResult p = Guest("p");
  // The player logs in before the store starts failing, so the write below is refused for the
  // storage and not for a missing ticket.
  store.SetFailing(true);
  EXPECT_EQ(Write(p.session_ticket, {{"Coins", "1"}}), BackendErrorCode::StorageFailure);
  auto login = backend.LoginWithCustomId({kTitle, "new-device", true, Secret("new-device")}, now);
  EXPECT_EQ(login.error().code, BackendErrorCode::StorageFailure);
  store.SetFailing(false);
  // Read only after the store works again: neither the write nor the new account may have been
  // kept in part, so the count is still the one account of p.
  EXPECT_TRUE(backend.GetUserData(p.session_ticket, {}, now).value().empty());
  EXPECT_EQ(store.AccountCount(), 1u);
}

// New accounts start with the game's coins, each kind its own figure, as a
// ledger row; a balance a client writes must be one.
TEST(BackendLedger, NewAccountsStartWithTheirCoinsAndWritesMustBeBalances) {
  // Built without the fixture so that the starting coins keep their configured defaults, 5000 for
  // a guest and 10000 for a social account.
  MemoryBackendStore store;
  TokenIssuer tokens{"backend-test-signing-key-0123456789"};
  LocalSocialIdentityProvider social{"social-test-signing-key-012345678"};
  BackendConfig config;
  config.title_id = kTitle;
  BackendLogic backend(config, store, tokens, social);
  const int64_t now = 1'700'000'000'000;
  const LoginResult guest =
      backend.LoginWithCustomId({kTitle, "device", true, "device/guest-secret-0123456789"}, now)
          .value();
  const std::string token = social.Login({"sam", "Sam"}, {"public_profile"}, now).token->token;
  const LoginResult sam = backend.LoginWithSocial({kTitle, token, true}, now).value();
  const auto coins = [&](const LoginResult& who) {
    return backend.GetUserData(who.session_ticket, {}, now).value().at("Coins").value;
  };
  EXPECT_EQ(coins(guest), "5000");
  EXPECT_EQ(coins(sam), "10000");
  EXPECT_EQ(store.ReadLedger(guest.player_id).value->at(0).reason, LedgerReason::StartingCoins);
  // Logging in again starts nothing.
  backend.LoginWithCustomId({kTitle, "device", true, "device/guest-secret-0123456789"}, now + 1);
  EXPECT_EQ(store.ReadLedger(guest.player_id).value->size(), 1u);

  // 2147483648 is 2^31, one more than a signed 32-bit integer holds. The others are spellings a
  // lenient number parser might accept: an exponent, a leading space or plus sign, a fraction,
  // hexadecimal, or nothing at all.
  for (const char* bad : {"-1", "2147483648", "1e3", " 5", "+5", "", "5000.0", "0x10"}) {
    auto refused = backend.UpdateUserData(
        guest.session_ticket, {"", {{"Coins", bad}, {"Name", "x"}}, UserDataPermission::Public},
        now);
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.error().code, BackendErrorCode::InvalidRequest) << bad;
  }
  ASSERT_TRUE(backend
                  .UpdateUserData(guest.session_ticket,
                                  {"", {{"Coins", "4500"}}, UserDataPermission::Public}, now)
                  .ok());
  EXPECT_EQ(coins(guest), "4500");
  // The audit compares the stored balance with the sum of the ledger rows. The guest went from
  // 5000 to 4500 by a client write, so the sums agree only if that write also left a row of -500.
  for (const LoginResult& who : {guest, sam}) {
    const LedgerAudit audit = AuditLedger(store, who.player_id);
    EXPECT_EQ(audit.balance, audit.sum) << who.player_id;
  }
}

// A device id alone logs in no more: the guest's secret must come with it.
// A guest made before secrets logs in without one until the first login
// that shows one, which it keeps.
TEST_F(BackendTest, AGuestLogsInOnlyWithItsOwnSecret) {
  const LoginResult guest = Guest("device-1");
  // Inserted straight into the store, past the login that would demand a secret, to get an account
  // that has none.
  ASSERT_TRUE(store.InsertAccount({"OLD", "", 1}, IdentityKind::CustomId, "old-device"));
  // No refusal means that the login must succeed.
  struct Case {
    const char* what;
    std::string device, secret;
    std::optional<BackendErrorCode> refusal;
  };
  // The order matters, because the cases share one store. The old guest is let in without a secret
  // until "an old guest's first secret" stores one; from then on the same empty secret is refused.
  const Case cases[] = {
      {"its own secret", "device-1", Secret("device-1"), std::nullopt},
      {"the device id alone", "device-1", "", BackendErrorCode::InvalidGuestSecret},
      {"another secret", "device-1", Secret("device-2"), BackendErrorCode::InvalidGuestSecret},
      {"a new guest with a short secret", "device-3", "short",
       BackendErrorCode::InvalidGuestSecret},
      {"a new guest without one", "device-3", "", BackendErrorCode::InvalidGuestSecret},
      {"an old guest without one", "old-device", "", std::nullopt},
      {"an old guest's first secret", "old-device", Secret("old"), std::nullopt},
      {"then without it", "old-device", "", BackendErrorCode::InvalidGuestSecret},
      {"then with another", "old-device", Secret("other"), BackendErrorCode::InvalidGuestSecret},
      {"then with it", "old-device", Secret("old"), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto login = backend.LoginWithCustomId({kTitle, c.device, true, c.secret}, now);
    if (!c.refusal) {
      EXPECT_TRUE(login.ok()) << c.what << ": " << login.error().message;
      continue;
    }
    ASSERT_FALSE(login.ok()) << c.what;
    EXPECT_EQ(login.error().code, *c.refusal) << c.what;
  }
  EXPECT_EQ(Guest("device-1").player_id, guest.player_id);
  // Device-1 and the old device only: creation was allowed in the loop, yet device-3 got no
  // account from either refused try.
  EXPECT_EQ(store.AccountCount(), 2u);
}

// A logout ends that ticket only: the same player's other sessions and a
// later login keep working; a revoked ticket cannot log out again either.
TEST_F(BackendTest, ALogoutRevokesItsTicketForEveryCall) {
  const LoginResult phone = Guest("device-1");
  // Same device, same player and same time as the first login, yet it must be a separate ticket,
  // or revoking one would end both.
  const LoginResult tablet = Guest("device-1");
  ASSERT_TRUE(backend.Logout(phone.session_ticket, {}, now).ok());
  // Expired and forged tickets share this error code, so the message is checked too, to show that
  // the refusal comes from the revocation.
  const auto refused = [&](const Outcome<UserData>& o) {
    return !o.ok() && o.error().code == BackendErrorCode::InvalidSessionTicket &&
           o.error().message.find("revoked") != std::string::npos;
  };
  EXPECT_TRUE(refused(backend.GetUserData(phone.session_ticket, {}, now + 1)));
  EXPECT_EQ(Write(phone.session_ticket, {{"Name", "x"}}), BackendErrorCode::InvalidSessionTicket);
  EXPECT_EQ(backend.GetRoomServiceToken(phone.session_ticket, kApp, now).error().code,
            BackendErrorCode::InvalidSessionTicket);
  EXPECT_EQ(backend.Logout(phone.session_ticket, {}, now).error().code,
            BackendErrorCode::InvalidSessionTicket);
  EXPECT_TRUE(backend.GetUserData(tablet.session_ticket, {}, now).ok());
  EXPECT_TRUE(backend.GetUserData(Guest("device-1").session_ticket, {}, now).ok());
  // A logout that cannot be stored must say so and not pretend to have worked. Once the store is
  // back the tablet's ticket is still valid, so the client can try again.
  store.SetFailing(true);
  EXPECT_EQ(backend.Logout(tablet.session_ticket, {}, now).error().code,
            BackendErrorCode::StorageFailure);
  store.SetFailing(false);
  EXPECT_TRUE(backend.GetUserData(tablet.session_ticket, {}, now).ok());
}

TEST_F(BackendTest, SocialLoginAndLinkingWithForce) {
  const std::string token = SocialToken("sam");
  auto created = backend.LoginWithSocial({kTitle, token, true}, now);
  ASSERT_TRUE(created.ok());
  EXPECT_TRUE(created.value().newly_created);
  EXPECT_EQ(backend.LoginWithSocial({kTitle, token, true}, now).value().player_id,
            created.value().player_id);
  // One added character breaks the signature, so the altered token is refused even though creation
  // is allowed.
  auto forged = backend.LoginWithSocial({kTitle, token + "x", true}, now);
  EXPECT_EQ(forged.error().code, BackendErrorCode::InvalidSocialToken);

  // A guest links the identity Sam's account already uses: refused, then forced.
  const LoginResult guest = Guest("guest-device");
  auto refused = backend.LinkSocial(guest.session_ticket, {token, false}, now);
  EXPECT_EQ(refused.error().code, BackendErrorCode::LinkedAccountAlreadyClaimed);
  // Forcing moves the identity from Sam's account to the guest's. The login below passes false for
  // creation, so it can only succeed by finding an existing account, and it must find the guest's.
  ASSERT_TRUE(backend.LinkSocial(guest.session_ticket, {token, true}, now).ok());
  EXPECT_TRUE(backend.LinkSocial(guest.session_ticket, {token, false}, now).ok());  // already his
  EXPECT_EQ(backend.LoginWithSocial({kTitle, token, false}, now).value().player_id,
            guest.player_id);
  // The guest keeps his custom id as well.
  EXPECT_EQ(Guest("guest-device").player_id, guest.player_id);

  // The identity of zoe is free, but the guest's account already holds one, so the refusal is
  // about the account and not about the identity.
  auto other = backend.LinkSocial(guest.session_ticket, {SocialToken("zoe"), false}, now);
  EXPECT_EQ(other.error().code, BackendErrorCode::AccountAlreadyLinked);
}

TEST_F(BackendTest, DisplayNameAndRoomTokens) {
  const LoginResult p = Guest("p");
  // The player's own id is a valid display name. The call returns the stored name, and the store
  // is read as well to show that it was kept.
  EXPECT_EQ(backend.UpdateDisplayName(p.session_ticket, p.player_id, now).value(), p.player_id);
  EXPECT_EQ(store.FindAccount(p.player_id).value->display_name, p.player_id);
  EXPECT_EQ(backend.UpdateDisplayName(p.session_ticket, "", now).error().code,
            BackendErrorCode::InvalidDisplayName);
  EXPECT_EQ(backend.UpdateDisplayName(p.session_ticket, "tab\there", now).error().code,
            BackendErrorCode::InvalidDisplayName);

  const std::string room = backend.GetRoomServiceToken(p.session_ticket, kApp, now).value();
  // The room token is bound to its purpose, the player and the app, and all three must match when
  // it is verified. Only app ids listed in the configuration can get one.
  EXPECT_EQ(tokens.Verify(room, "room", p.player_id, kApp, now), TokenCheck::Valid);
  EXPECT_EQ(backend.GetRoomServiceToken(p.session_ticket, "other-app", now).error().code,
            BackendErrorCode::InvalidAppId);
}

}  // namespace
}  // namespace zelmora::services
