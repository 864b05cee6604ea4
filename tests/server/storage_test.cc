// The SQLite store: what it keeps, that hostile texts stay data, schema
// versions, and files it must refuse without touching them.

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "server/server_config.h"
#include "server/server_process.h"
#include "server/sqlite_backend_store.h"
#include "services/backend/backend_logic.h"
#include "services/backend/local_social_identity_provider.h"

namespace zelmora::server {
namespace {

namespace fs = std::filesystem;
using services::IdentityKind;
using services::UserDataPermission;

using server_testing::TempDir;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SqliteStore, KeepsAccountsIdentitiesAndDataAcrossReopening) {
  TempDir dir;
  const std::string db = dir.File("z.db");
  const std::string hostile = "x'); DROP TABLE accounts; --";
  {
    SqliteBackendStore store(db);
    ASSERT_TRUE(store.InsertAccount({"P1", "", 10}, IdentityKind::CustomId, hostile));
    ASSERT_TRUE(store.InsertAccount({"P2", "", 11}, IdentityKind::CustomId, "dev-2"));
    // Taken id or identity: refused, nothing written.
    EXPECT_FALSE(store.InsertAccount({"P1", "", 12}, IdentityKind::CustomId, "dev-3"));
    EXPECT_FALSE(store.InsertAccount({"P3", "", 12}, IdentityKind::CustomId, hostile));
    EXPECT_FALSE(store.FindAccount("P3").value);
    ASSERT_TRUE(store.SetDisplayName("P1", hostile));
    EXPECT_FALSE(store.SetDisplayName("nobody", "x"));
    ASSERT_TRUE(
        store.WriteUserData("P1", {{"Coins", {"100", 5, UserDataPermission::Public}},
                                   {hostile, {"Grüße\n'\"", 6, UserDataPermission::Private}}}));
    ASSERT_TRUE(store.WriteUserData("P1", {{"Coins", {"250", 7, UserDataPermission::Public}}}));
    // Writing for an account that does not exist fails as a whole.
    EXPECT_FALSE(store.WriteUserData("ghost", {{"Coins", {"1", 1, UserDataPermission::Public}}}));
    ASSERT_TRUE(store.LinkIdentity(IdentityKind::Social, "fb-1", "P2"));
    ASSERT_TRUE(store.LinkIdentity(IdentityKind::Social, "fb-1", "P1"));  // moves it
  }
  SqliteBackendStore store(db);
  EXPECT_EQ(store.SchemaVersion(), SqliteBackendStore::kSchemaVersion);
  EXPECT_EQ(store.FindAccount("P1").value->display_name, hostile);
  EXPECT_EQ(*store.FindIdentityOwner(IdentityKind::CustomId, hostile).value, "P1");
  EXPECT_EQ(*store.FindIdentityOwner(IdentityKind::Social, "fb-1").value, "P1");
  EXPECT_FALSE(store.FindIdentityOf("P2", IdentityKind::Social).value);
  const services::UserData data = *store.ReadUserData("P1").value;
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data.at("Coins"), (services::UserDataRecord{"250", 7, UserDataPermission::Public}));
  EXPECT_EQ(data.at(hostile).value, "Grüße\n'\"");
  EXPECT_EQ(data.at(hostile).permission, UserDataPermission::Private);
  EXPECT_TRUE(store.ReadUserData("P2").value->empty());
}

TEST(SqliteStore, RefusesFilesItCannotUseAndLeavesThemAlone) {
  TempDir dir;
  const std::string garbage = dir.File("garbage.db");
  std::ofstream(garbage) << std::string(8192, 'g');
  EXPECT_THROW(SqliteBackendStore{garbage}, std::runtime_error);
  EXPECT_EQ(ReadAll(garbage), std::string(8192, 'g'));

  const std::string newer = dir.File("newer.db");
  { SqliteBackendStore store(newer); }
  {
    // A database written by a later version of the server.
    SqliteBackendStore store(newer);
    ASSERT_TRUE(store.InsertAccount({"P1", "", 1}, IdentityKind::CustomId, "d"));
  }
  {
    SQLite::Database raw(newer, SQLite::OPEN_READWRITE);
    raw.exec("PRAGMA user_version=99");
  }
  try {
    SqliteBackendStore store(newer);
    ADD_FAILURE() << "a newer schema was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
  }
  EXPECT_THROW(SqliteBackendStore{dir.File("no/such/folder/z.db")}, std::runtime_error);
}

TEST(SqliteStore, BackendLogicRunsOnIt) {
  TempDir dir;
  SqliteBackendStore store(dir.File("z.db"));
  services::TokenIssuer tokens("storage-test-key-0123456789abcdef");
  services::LocalSocialIdentityProvider social("storage-test-social-0123456789abcdef");
  services::BackendConfig config;
  config.title_id = "A1B2C";
  services::BackendLogic backend(config, store, tokens, social);
  const auto login = backend.LoginWithCustomId({"A1B2C", "dev", true}, 1000);
  ASSERT_TRUE(login.ok());
  EXPECT_TRUE(login.value().newly_created);
  const std::string ticket = login.value().session_ticket;
  ASSERT_TRUE(backend.UpdateUserData(ticket, {"", {{"Coins", "5"}, {"XP", "1"}}}, 1001).ok());
  // One bad key: nothing of the request is stored.
  EXPECT_FALSE(
      backend.UpdateUserData(ticket, {"", {{"Coins", "9"}, {"bad key!", "1"}}}, 1002).ok());
  EXPECT_EQ(backend.GetUserData(ticket, {}, 1003).value().at("Coins").value, "5");
  EXPECT_FALSE(backend.LoginWithCustomId({"A1B2C", "dev", true}, 1004).value().newly_created);
}

TEST(SigningKey, GeneratedOnceWithOwnerOnlyPermissionsAndRefusedWhenShared) {
  TempDir dir;
  ServerConfig config = DefaultServerConfig();
  config.signing_key_file = dir.File("keys/server.key");
  std::string source;
  const std::string key = LoadSigningKey(config, &source);
  EXPECT_GE(key.size(), 32u);
  EXPECT_EQ(source.find(key), std::string::npos);  // the log line names the file, not the key
  struct stat info {};
  ASSERT_EQ(::stat(config.signing_key_file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  EXPECT_EQ(LoadSigningKey(config, nullptr), key);

  ::chmod(config.signing_key_file.c_str(), 0644);
  EXPECT_THROW(LoadSigningKey(config, nullptr), std::runtime_error);

  config.signing_key = "short";
  EXPECT_THROW(LoadSigningKey(config, nullptr), std::runtime_error);
  config.signing_key = std::string(40, 'k');
  EXPECT_EQ(LoadSigningKey(config, &source), std::string(40, 'k'));
  EXPECT_EQ(source, "configuration");
  EXPECT_NE(DeriveKey(key, "a"), DeriveKey(key, "b"));
}

// The one rule for a file holding a secret: nothing for "others".
TEST(SigningKey, FilesHoldingASecretMustNotBeReadableByOthers) {
  TempDir dir;
  ServerConfig config = DefaultServerConfig();
  config.signing_key_file = dir.File("server.key");
  std::ofstream(config.signing_key_file) << std::string(64, 'a') << "\n";
  const std::string inline_key = dir.File("inline.json");
  std::ofstream(inline_key) << R"({"signing_key": ")" << std::string(40, 'k') << R"("})";
  const std::string no_key = dir.File("plain.json");
  std::ofstream(no_key) << R"({"threads": 3})";
  for (const auto& [mode, allowed] : std::vector<std::pair<mode_t, bool>>{
           {0600, true}, {0640, true}, {0644, false}, {0604, false}}) {
    ::chmod(config.signing_key_file.c_str(), mode);
    ::chmod(inline_key.c_str(), mode);
    ::chmod(no_key.c_str(), mode);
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
        EXPECT_NE(std::string(e.what()).find("readable by others"), std::string::npos);
      }
    }
    // Without a secret in it, the file may be read by anyone.
    EXPECT_NO_THROW(ApplyConfigFile(no_key, from_file)) << std::oct << mode;
  }
}

TEST(SqliteStore, DatabaseFilesAreTheOwnersOnly) {
  TempDir dir;
  const std::string path = dir.File("server.db");
  {
    SqliteBackendStore store(path, {});
    ASSERT_TRUE(store.InsertAccount({"P1", "", 1}, IdentityKind::CustomId, "dev"));
    for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
      struct stat info {};
      ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
      EXPECT_EQ(info.st_mode & 0777, 0600) << file;
    }
  }
  // A database left readable by others is narrowed when it is opened.
  ::chmod(path.c_str(), 0644);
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
                              "max_message_bytes": 2048})";
  ServerConfig config = DefaultServerConfig();
  ApplyConfigFile(path, config);
  EXPECT_EQ(config.listen_host, "0.0.0.0");
  EXPECT_EQ(config.listen_port, 9000);
  EXPECT_EQ(config.db_path, "/tmp/x.db");
  EXPECT_EQ(config.threads, 3);
  EXPECT_EQ(config.backend.title_id, "4F2A9");
  EXPECT_EQ(config.rate_limits.room_per_account.burst, 9);
  EXPECT_EQ(config.limits.max_message_bytes, 2048u);
  // Anyone may log in to the local social network: only when configured,
  // whatever the address (a reverse proxy makes every client loopback).
  EXPECT_FALSE(LocalSocialEnabled(config));
  config.local_social = true;
  EXPECT_TRUE(LocalSocialEnabled(config));
  ServerConfig loopback = DefaultServerConfig();
  ParseListen("127.0.0.1:7350", loopback);
  EXPECT_FALSE(LocalSocialEnabled(loopback));

  for (const char* bad :
       {R"({"thraeds": 3})", R"({"threads": "3"})", R"({"threads": 0})", R"({"listen": "nohost"})",
        "[1]", "{broken", R"({"room_rate_per_account": {"per_second": -1, "burst": 2}})"}) {
    std::ofstream(path, std::ios::trunc) << bad;
    ServerConfig c = DefaultServerConfig();
    EXPECT_ANY_THROW(ApplyConfigFile(path, c)) << bad;
  }
  EXPECT_THROW(ApplyConfigFile(dir.File("missing.json"), config), std::runtime_error);
}

}  // namespace
}  // namespace zelmora::server
