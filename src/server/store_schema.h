#pragma once
// The storage schema and its migrations, one text for every SQL store
// (SQLite and PostgreSQL), so the stores cannot drift apart. Only SQL both
// accept: BIGINT for times (in SQLite the same integer affinity as INTEGER,
// so databases created before it read and write alike), INTEGER 0/1 for
// flags.

#include <array>
#include <string>
#include <vector>

#include "services/backend/backend_store.h"

namespace zelmora::server {

// The schema version this build writes.
inline constexpr int kStoreSchemaVersion = 6;

// Entry i moves the schema from version i to i + 1. Never change what an
// entry does once it has shipped; append a new one.
inline constexpr std::array<const char*, kStoreSchemaVersion> kStoreMigrations = {
    R"sql(
      CREATE TABLE accounts (
        player_id TEXT PRIMARY KEY NOT NULL,
        display_name TEXT NOT NULL DEFAULT '',
        created_ms BIGINT NOT NULL
      );
      CREATE TABLE identities (
        kind TEXT NOT NULL,
        external_id TEXT NOT NULL,
        player_id TEXT NOT NULL REFERENCES accounts(player_id),
        PRIMARY KEY (kind, external_id),
        UNIQUE (player_id, kind)
      );
      CREATE TABLE user_data (
        player_id TEXT NOT NULL REFERENCES accounts(player_id),
        key TEXT NOT NULL,
        value TEXT NOT NULL,
        last_updated_ms BIGINT NOT NULL,
        public INTEGER NOT NULL,
        PRIMARY KEY (player_id, key)
      );
    )sql",
    // The coin ledger. A balance stored before it becomes the account's
    // opening row; a stored balance that is not an integer gets none (and
    // counts as zero from then on, as its ledger says).
    R"sql(
      CREATE TABLE ledger (
        player_id TEXT NOT NULL REFERENCES accounts(player_id),
        amount BIGINT NOT NULL,
        reason TEXT NOT NULL,
        reference TEXT NOT NULL,
        time_ms BIGINT NOT NULL
      );
      CREATE INDEX ledger_by_account ON ledger (player_id, time_ms);
      CREATE UNIQUE INDEX ledger_once ON ledger (player_id, reason, reference)
        WHERE reference <> '';
      INSERT INTO ledger (player_id, amount, reason, reference, time_ms)
        SELECT player_id, CAST(value AS BIGINT), 'opening balance', '', last_updated_ms
        FROM user_data
        WHERE key = 'Coins'
          AND CASE WHEN LENGTH(value) BETWEEN 1 AND 18
                        AND (TRIM(value, '0123456789') = ''
                             OR (SUBSTR(value, 1, 1) = '-' AND LENGTH(value) > 1
                                 AND TRIM(SUBSTR(value, 2), '0123456789') = ''))
                   THEN CAST(value AS BIGINT) ELSE 0 END <> 0;
    )sql",
    // Session tickets ended by a logout, kept until they would have expired.
    R"sql(
      CREATE TABLE revoked_tickets (
        ticket_key TEXT PRIMARY KEY NOT NULL,
        player_id TEXT NOT NULL REFERENCES accounts(player_id),
        expires_ms BIGINT NOT NULL
      );
      CREATE INDEX revoked_tickets_by_expiry ON revoked_tickets (expires_ms);
    )sql",
    // A guest's secret, as a keyed hash; empty for identities made before.
    R"sql(
      ALTER TABLE identities ADD COLUMN secret_hash TEXT NOT NULL DEFAULT '';
    )sql",
    // The local social network's users; permissions as a comma-separated
    // list.
    R"sql(
      CREATE TABLE local_social_users (
        id TEXT PRIMARY KEY NOT NULL,
        account TEXT NOT NULL,
        name TEXT NOT NULL,
        permissions TEXT NOT NULL
      );
    )sql",
    // Stakes taken for matches not settled yet, with the node running each,
    // so a node that finds a match lost (its own, or a dead node's) can
    // refund them.
    R"sql(
      CREATE TABLE open_stakes (
        match_ref TEXT NOT NULL,
        player_id TEXT NOT NULL REFERENCES accounts(player_id),
        amount BIGINT NOT NULL,
        node TEXT NOT NULL,
        time_ms BIGINT NOT NULL,
        PRIMARY KEY (match_ref, player_id)
      );
      CREATE INDEX open_stakes_by_node ON open_stakes (node);
    )sql",
};

// The upsert of a local social user, the same text for both stores.
inline constexpr const char* kSaveLocalSocialUserSql =
    "INSERT INTO local_social_users (id, account, name, permissions) VALUES ($1, $2, $3, $4) "
    "ON CONFLICT (id) DO UPDATE SET account = excluded.account, name = excluded.name, "
    "permissions = excluded.permissions";

// A local social user's permissions as stored (none holds a comma).
inline std::string JoinPermissions(const std::vector<std::string>& permissions) {
  std::string text;
  for (const std::string& p : permissions) text += (text.empty() ? "" : ",") + p;
  return text;
}
inline std::vector<std::string> SplitPermissions(const std::string& text) {
  std::vector<std::string> permissions;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) permissions.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return permissions;
}

// The stored name of an identity kind.
inline const char* IdentityKindName(services::IdentityKind kind) {
  return kind == services::IdentityKind::CustomId ? "custom" : "social";
}

}  // namespace zelmora::server
