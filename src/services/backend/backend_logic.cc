/*
 * Answers the backend's account requests: login, logout, identity linking, player data, display
 * names and room tokens. Both logins check their input and then meet in LoginWithIdentity, which
 * finds or creates the account and issues a signed session ticket. The other requests pass that
 * ticket to Authorize first and act as the player it names. Lasting state lives in the store, and
 * its failures are reported apart from refusals. The caller supplies the time as now_ms, so expiry
 * follows the caller's clock.
 */
#include "services/backend/backend_logic.h"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <algorithm>

#include "services/backend/server_owned_keys.h"
#include "services/text_rules.h"

namespace zelmora::services {
namespace {

// Written into a token when it is issued. Authorize asks for the session purpose, which keeps a
// room token from serving as a session ticket, though one issuer signs both.
constexpr const char* kSessionPurpose = "session";
constexpr const char* kRoomPurpose = "room";

// Shorter secrets could be guessed.
constexpr size_t kMinGuestSecretLength = 16;

// What the store keeps of a guest secret: only the key's holder can make it.
std::string GuestSecretHash(const TokenIssuer& tokens, const std::string& secret) {
  // The prefix sets this input apart from other texts signed with the same key. Changing the
  // prefix or the key makes the stored hashes stop matching, and guests who have a secret could no
  // longer log in.
  return tokens.Mac("guest-secret:" + secret);
}

// The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both buffers. Its
// running time does not depend on where the bytes differ.
bool SameHash(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// What a revocation remembers of a ticket: its signature, unique per ticket.
std::string TicketKey(const std::string& ticket) {
  // Takes what follows the last dot, so "a.b.c" gives "c". Without a dot, rfind returns npos, npos
  // + 1 wraps to 0 and the whole text is the key.
  return ticket.substr(ticket.rfind('.') + 1);
}

}  // namespace

// The initializers after config_ read the member, because the parameter has been moved from by
// then. Members are initialized in the order the class declares them, so config_ must stay
// declared ahead of ids_, proofs_ and draws_. An empty reward_proof_key leaves proofs_ null. The
// XOR gives draws_ a different seed from ids_, so the two do not run through the same sequence.
BackendLogic::BackendLogic(BackendConfig config, BackendStore& store, TokenIssuer& tokens,
                           const SocialTokenVerifier& social, LogSink log)
    : config_(std::move(config)),
      store_(store),
      tokens_(tokens),
      social_(social),
      log_(std::move(log)),
      ids_(config_.seed),
      proofs_(config_.reward_proof_key.empty()
                  ? nullptr
                  : std::make_unique<TokenIssuer>(config_.reward_proof_key)),
      draws_(config_.seed ^ 0x77ee1) {}

// Builds the error for a refused request and logs it as a warning. Callers leave out the player
// while none is known yet, such as when the ticket itself was refused.
BackendError BackendLogic::Refuse(BackendErrorCode code, std::string message,
                                  const std::string& who) {
  // Logging comes before the return because the return moves the message away.
  Log(log_, LogSeverity::Warning,
      fmt::format("backend: refused request of \"{}\": {} ({})", who, message, ToString(code)));
  return {code, std::move(message), ""};
}

// Logs by itself, so callers return the result directly and do not pass it through Refuse.
BackendError BackendLogic::StorageFailed() const {
  Log(log_, LogSeverity::Error, "backend: the storage failed; the request changed nothing");
  return {BackendErrorCode::StorageFailure, "the backend's storage failed; nothing was changed",
          ""};
}

// Draws ids until the store knows no account under one. An empty result means that the store could
// not be read. The id is not reserved, so the later insert can still fail.
std::string BackendLogic::NewPlayerId() {
  for (;;) {
    std::string id;
    {
      // The lock covers the shared generator and not the store lookup, so a slow store does not
      // hold up other logins. The id is padded to 16 hex digits: 0xAB becomes "00000000000000AB".
      std::lock_guard lock(ids_mutex_);
      id = fmt::format("{:016X}", ids_());
    }
    const StoreRead<AccountRow> taken = store_.FindAccount(id);
    if (taken.failed) return {};
    if (!taken.value) return id;
  }
}

// Compares the secret's hash with the one stored for this guest, or stores it if there is none
// yet. Expects the identity to exist already.
Outcome<EmptyResult> BackendLogic::CheckGuestSecret(const std::string& custom_id,
                                                    const std::string& secret,
                                                    const std::string& player_id) {
  const std::string hash = GuestSecretHash(tokens_, secret);
  StoreRead<std::string> stored = store_.FindIdentitySecret(IdentityKind::CustomId, custom_id);
  // LoginWithIdentity has just found or created this identity, so a missing row counts as a
  // storage failure and not as a wrong secret.
  if (stored.failed || !stored.value) return StorageFailed();
  // A newly created guest comes through here too: InsertAccount is not given the secret, so the
  // claim below is what stores its first hash.
  if (stored.value->empty()) {
    // An account from before secrets.
    if (secret.empty()) {
      Log(log_, LogSeverity::Warning,
          fmt::format("backend: guest {} logged in without a secret (made before them)",
                      player_id));
      return EmptyResult{};
    }
    if (store_.ClaimIdentitySecret(IdentityKind::CustomId, custom_id, hash)) {
      Log(log_, LogSeverity::Info, fmt::format("backend: guest {} keeps a secret now", player_id));
      return EmptyResult{};
    }
    // Another login claimed it first: his must be this one.
    stored = store_.FindIdentitySecret(IdentityKind::CustomId, custom_id);
    // If the hash is still empty, no other login won the claim, so the write itself must have
    // failed.
    if (stored.failed || !stored.value || stored.value->empty()) return StorageFailed();
  }
  // Reached with the hash from the first read or, after a lost claim, from the second. An empty
  // secret is hashed and compared like the others, so it does not open a guest that has one.
  if (!SameHash(hash, *stored.value))
    return Refuse(BackendErrorCode::InvalidGuestSecret, "this guest's secret is missing or wrong",
                  player_id);
  return EmptyResult{};
}

// Shared end of both logins. The callers must already have checked external_id: the custom id's
// length and text, or the social token it came from.
Outcome<LoginResult> BackendLogic::LoginWithIdentity(IdentityKind kind,
                                                     const std::string& external_id,
                                                     const std::string& secret, bool create_account,
                                                     int64_t now_ms) {
  const StoreRead<std::string> owner = store_.FindIdentityOwner(kind, external_id);
  if (owner.failed) return StorageFailed();
  LoginResult result;
  if (owner.value) {
    result.player_id = *owner.value;
  } else {
    if (!create_account)
      return Refuse(BackendErrorCode::AccountNotFound, "no account uses this identity");
    // The minimum length applies when an account is created, and is checked before an id is drawn
    // or a row inserted.
    if (kind == IdentityKind::CustomId && secret.size() < kMinGuestSecretLength)
      return Refuse(
          BackendErrorCode::InvalidGuestSecret,
          fmt::format("a new guest needs a secret of at least {} bytes", kMinGuestSecretLength));
    result.player_id = NewPlayerId();
    if (result.player_id.empty()) return StorageFailed();
    const int64_t coins = kind == IdentityKind::CustomId ? config_.starting_coins_guest
                                                         : config_.starting_coins_social;
    if (store_.InsertAccount(AccountRow{result.player_id, "", now_ms}, kind, external_id, coins)) {
      result.newly_created = true;
      Log(log_, LogSeverity::Info, fmt::format("backend: account {} created", result.player_id));
    } else {
      // Another caller may have created the identity's account meanwhile:
      // that one is the caller's too, if he can show its secret.
      const StoreRead<std::string> winner = store_.FindIdentityOwner(kind, external_id);
      // With no owner even now, the insert did not fail because of a competing login, so it is
      // reported as a storage failure.
      if (winner.failed || !winner.value) return StorageFailed();
      result.player_id = *winner.value;
    }
  }
  // Runs for found, created and raced accounts alike, and before the ticket is issued. A social
  // login needs no secret, since its verified token has already proved the identity.
  if (kind == IdentityKind::CustomId) {
    const Outcome<EmptyResult> opened = CheckGuestSecret(external_id, secret, result.player_id);
    if (!opened.ok()) return opened.error();
  }
  // The expiry is absolute: with now_ms at 1,000,000 and a lifetime of 3,600,000 ms, the ticket
  // ends at 4,600,000.
  result.session_ticket = tokens_.Issue(
      {kSessionPurpose, result.player_id, config_.title_id, now_ms + config_.session_ttl_ms});
  return result;
}

Outcome<LoginResult> BackendLogic::LoginWithCustomId(const CustomIdLoginRequest& request,
                                                     int64_t now_ms) {
  if (request.title_id != config_.title_id)
    return Refuse(BackendErrorCode::InvalidTitleId, "unknown title id");
  if (request.custom_id.empty() || request.custom_id.size() > config_.limits.max_custom_id_length ||
      !IsPrintableText(request.custom_id))
    return Refuse(BackendErrorCode::InvalidRequest,
                  fmt::format("custom id must be 1 to {} bytes of printable text",
                              config_.limits.max_custom_id_length));
  // An empty secret passes this check, because whether one is needed depends on the account, which
  // is looked up later.
  if (request.secret.size() > config_.limits.max_token_length ||
      (!request.secret.empty() && !IsPrintableText(request.secret)))
    return Refuse(BackendErrorCode::InvalidGuestSecret,
                  fmt::format("a guest's secret must be {} to {} bytes of printable text",
                              kMinGuestSecretLength, config_.limits.max_token_length));
  return LoginWithIdentity(IdentityKind::CustomId, request.custom_id, request.secret,
                           request.create_account, now_ms);
}

Outcome<LoginResult> BackendLogic::LoginWithSocial(const SocialLoginRequest& request,
                                                   int64_t now_ms) {
  if (request.title_id != config_.title_id)
    return Refuse(BackendErrorCode::InvalidTitleId, "unknown title id");
  // An oversized token never reaches the verifier. It becomes nullopt and gets the same refusal as
  // a token the verifier rejects.
  const std::optional<std::string> social_id =
      request.access_token.size() > config_.limits.max_token_length
          ? std::nullopt
          : social_.VerifyAccessToken(request.access_token, now_ms);
  if (!social_id)
    return Refuse(BackendErrorCode::InvalidSocialToken, "the social access token was refused");
  return LoginWithIdentity(IdentityKind::Social, *social_id, "", request.create_account, now_ms);
}

// Returns the player id the ticket was issued for. Refusals are not logged here: callers pass the
// error's code and message to Refuse, which logs them.
Outcome<std::string> BackendLogic::Authorize(const std::string& ticket, int64_t now_ms) const {
  TokenClaims claims;
  const TokenCheck check =
      ticket.size() > config_.limits.max_token_length
          ? TokenCheck::Malformed
          : tokens_.Verify(ticket, kSessionPurpose, "", config_.title_id, now_ms, &claims);
  if (check != TokenCheck::Valid)
    return BackendError{BackendErrorCode::InvalidSessionTicket,
                        fmt::format("session ticket refused: {}", Describe(check)), ""};
  // The signature alone is not enough, since an account can vanish or a ticket be revoked before
  // it expires. One store call answers both questions.
  const BackendStore::TicketCheck held = store_.CheckTicket(claims.subject, TicketKey(ticket));
  const StoreRead<AccountRow>& account = held.account;
  const StoreRead<bool>& revoked = held.revoked;
  if (account.failed || revoked.failed) return StorageFailed();
  if (!account.value)
    return BackendError{BackendErrorCode::InvalidSessionTicket, "the ticket's account is gone", ""};
  // Dereferenced without a test, so a revocation read that did not fail must carry a value.
  if (*revoked.value)
    return BackendError{BackendErrorCode::InvalidSessionTicket,
                        "session ticket refused: it was revoked by a logout", ""};
  return claims.subject;
}

Outcome<EmptyResult> BackendLogic::Logout(const std::string& ticket, const LogoutRequest&,
                                          int64_t now_ms) {
  const Outcome<std::string> caller = Authorize(ticket, now_ms);
  if (!caller.ok()) return Refuse(caller.error().code, caller.error().message);
  TokenClaims claims;
  // Authorize has verified the ticket but returns just the player id, so the ticket is decoded
  // again for its expiry, which is stored with the revocation.
  tokens_.Decode(ticket, now_ms, &claims);
  if (!store_.RevokeTicket(TicketKey(ticket), caller.value(), claims.expires_ms, now_ms))
    return StorageFailed();
  Log(log_, LogSeverity::Info, fmt::format("backend: {} logged out", caller.value()));
  return EmptyResult{};
}

// Links a verified social identity to the caller. Two conflicts are possible: the identity has
// another owner, or the caller has another identity. force_link overrides both.
Outcome<EmptyResult> BackendLogic::LinkSocial(const std::string& ticket,
                                              const LinkSocialRequest& request, int64_t now_ms) {
  const Outcome<std::string> caller = Authorize(ticket, now_ms);
  if (!caller.ok()) return Refuse(caller.error().code, caller.error().message);
  const std::string& me = caller.value();
  const std::optional<std::string> social_id =
      request.access_token.size() > config_.limits.max_token_length
          ? std::nullopt
          : social_.VerifyAccessToken(request.access_token, now_ms);
  if (!social_id)
    return Refuse(BackendErrorCode::InvalidSocialToken, "the social access token was refused", me);
  const StoreRead<std::string> owner = store_.FindIdentityOwner(IdentityKind::Social, *social_id);
  const StoreRead<std::string> mine = store_.FindIdentityOf(me, IdentityKind::Social);
  if (owner.failed || mine.failed) return StorageFailed();
  // Repeating a link that already exists succeeds without a write. An identity without an owner
  // compares unequal to me and goes on.
  if (owner.value == me) return EmptyResult{};
  if (owner.value && !request.force_link)
    return Refuse(BackendErrorCode::LinkedAccountAlreadyClaimed,
                  "this social identity belongs to another account", me);
  if (mine.value && !request.force_link)
    return Refuse(BackendErrorCode::AccountAlreadyLinked,
                  "this account is linked to another social identity", me);
  if (!store_.LinkIdentity(IdentityKind::Social, *social_id, me)) return StorageFailed();
  // The owner can't be the caller at this point, so a value here means that the identity was taken
  // from another account.
  if (owner.value)
    Log(log_, LogSeverity::Info,
        fmt::format("backend: social identity moved from {} to {}", *owner.value, me));
  return EmptyResult{};
}

Outcome<UserData> BackendLogic::GetUserData(const std::string& ticket,
                                            const GetUserDataRequest& request, int64_t now_ms) {
  const Outcome<std::string> caller = Authorize(ticket, now_ms);
  if (!caller.ok()) return Refuse(caller.error().code, caller.error().message);
  const std::string& me = caller.value();
  // An empty player id means the caller's own data.
  const std::string target = request.player_id.empty() ? me : request.player_id;
  if (request.keys.size() > config_.limits.max_keys_per_player)
    return Refuse(BackendErrorCode::TooManyKeys, "too many keys requested", me);
  if (!IsIdentifier(target, 64))
    return Refuse(BackendErrorCode::InvalidRequest, "the player id is not valid", me);
  const StoreRead<AccountRow> account = store_.FindAccount(target);
  if (account.failed) return StorageFailed();
  if (!account.value)
    return Refuse(BackendErrorCode::AccountNotFound, fmt::format("no player \"{}\"", target), me);
  const StoreRead<UserData> stored = store_.ReadUserData(target);
  if (stored.failed) return StorageFailed();
  UserData answer;
  for (const auto& [key, record] : *stored.value) {
    // Another player's records that are not public are left out silently, so the caller can't tell
    // a private key from a missing one.
    if (target != me && record.permission != UserDataPermission::Public) continue;
    // An empty key list asks for all records. The search is linear, and the limit on requested
    // keys above bounds its cost.
    if (!request.keys.empty() &&
        std::find(request.keys.begin(), request.keys.end(), key) == request.keys.end())
      continue;
    answer[key] = record;
  }
  return answer;
}

// Checks the whole request before writing, so one bad entry refuses the update and none of its
// keys are stored.
Outcome<EmptyResult> BackendLogic::UpdateUserData(const std::string& ticket,
                                                  const UpdateUserDataRequest& request,
                                                  int64_t now_ms) {
  const Outcome<std::string> caller = Authorize(ticket, now_ms);
  if (!caller.ok()) return Refuse(caller.error().code, caller.error().message);
  const std::string& me = caller.value();
  if (!request.player_id.empty() && request.player_id != me)
    return Refuse(BackendErrorCode::NotAuthorized, "a player can only write his own data", me);
  const BackendLimits& limits = config_.limits;
  if (request.data.size() > limits.max_keys_per_update)
    return Refuse(BackendErrorCode::TooManyKeys,
                  fmt::format("at most {} keys per update", limits.max_keys_per_update), me);
  UserData rows;
  for (const auto& [key, value] : request.data) {
    if (!IsIdentifier(key, limits.max_key_length))
      return Refuse(
          BackendErrorCode::InvalidKey,
          fmt::format("key must be 1 to {} letters, digits or \"_.-\"", limits.max_key_length), me);
    if (value.size() > limits.max_value_bytes || !IsValidUtf8(value))
      return Refuse(BackendErrorCode::ValueTooLarge,
                    fmt::format("value of \"{}\" must be UTF-8 of at most {} bytes", key,
                                limits.max_value_bytes),
                    me);
    if (IsServerOwnedKey(key))
      return Refuse(BackendErrorCode::ProtectedKey,
                    fmt::format("\"{}\" is written by the server only", key), me);
    // The balance is stored as text but must parse as an integer within the range: "0" passes,
    // while "-1" and text that does not parse are refused.
    if (key == kCoinBalanceKey) {
      const std::optional<int64_t> coins = ParseCoinBalance(value);
      if (!coins || *coins < 0 || *coins > kMaxCoinBalance)
        return Refuse(BackendErrorCode::InvalidRequest,
                      fmt::format("\"{}\" must be an integer from 0 to {}", key, kMaxCoinBalance),
                      me);
    }
    // One permission and one timestamp apply to all keys of the request.
    rows[key] = UserDataRecord{value, now_ms, request.permission};
  }
  // Counting the result of the write, not the sum of both sets, lets a full player still
  // overwrite. With a limit of 10 and 9 keys held, writing one held key and one new key gives 10
  // and passes.
  const StoreRead<size_t> total = store_.CountKeysAfterWrite(me, rows);
  if (total.failed) return StorageFailed();
  if (*total.value > limits.max_keys_per_player)
    return Refuse(BackendErrorCode::TooManyKeys,
                  fmt::format("a player holds at most {} keys", limits.max_keys_per_player), me);
  if (!rows.empty() && !store_.WriteUserData(me, rows)) return StorageFailed();
  return EmptyResult{};
}

Outcome<std::string> BackendLogic::UpdateDisplayName(const std::string& ticket,
                                                     const std::string& name, int64_t now_ms) {
  const Outcome<std::string> caller = Authorize(ticket, now_ms);
  if (!caller.ok()) return Refuse(caller.error().code, caller.error().message);
  // The length is counted in bytes, so a character that takes several bytes in UTF-8 uses up more
  // of the limit.
  if (name.empty() || name.size() > config_.limits.max_display_name_length ||
      !IsPrintableText(name))
    return Refuse(BackendErrorCode::InvalidDisplayName,
                  fmt::format("display name must be 1 to {} bytes of printable text",
                              config_.limits.max_display_name_length),
                  caller.value());
  if (!store_.SetDisplayName(caller.value(), name)) return StorageFailed();
  return name;
}

// Exchanges a session ticket for a token that names the player and one application id, which must
// be among the configured ones.
Outcome<std::string> BackendLogic::GetRoomServiceToken(const std::string& ticket,
                                                       const std::string& app_id, int64_t now_ms) {
  const Outcome<std::string> caller = Authorize(ticket, now_ms);
  if (!caller.ok()) return Refuse(caller.error().code, caller.error().message);
  const auto& known = config_.room_service_app_ids;
  if (std::find(known.begin(), known.end(), app_id) == known.end())
    return Refuse(BackendErrorCode::InvalidAppId, "unknown room service application id",
                  caller.value());
  // The room token has its own lifetime counted from now, so it can end before or after the
  // session ticket it was obtained with.
  return tokens_.Issue({kRoomPurpose, caller.value(), app_id, now_ms + config_.room_token_ttl_ms});
}

}  // namespace zelmora::services
