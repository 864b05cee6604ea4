// The web client's files as the server answers them: types, the gzip twin,
// revalidation, and names outside the folder's own files.

#include "server/static_site.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zelmora::server {
namespace {

// Builds a small web folder in the temp directory for each case and checks what StaticSite::Find
// answers from it, given a path, the encodings the client accepts and the ETag it already holds.
// The constructor takes the folder and throws when there is no index.html, so SetUp writes the
// files before a case builds its site. The seed and the case's name in the folder name keep cases
// apart, and TearDown removes the folder.
class StaticSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("zelmora-site-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_ / "sub");
    Write("index.html", "<html>page</html>");
    Write("index.wasm", "wasm-bytes");
    Write("index.wasm.gz", "gzipped-wasm");
    Write("sub/secret.txt", "not served");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  std::filesystem::path root_;
};

TEST_F(StaticSiteTest, AnswersTypesEncodingAndRevalidation) {
  const StaticSite site(root_);
  // Four files were written but two count: the .gz twin and the file in sub/ are not files of
  // their own.
  EXPECT_EQ(site.files(), 2u);

  auto page = site.Find("/?room=12345678", "", "");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
  EXPECT_EQ(page->body, "<html>page</html>");

  auto plain = site.Find("/index.wasm", "identity", "");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->content_type, "application/wasm");
  EXPECT_EQ(plain->body, "wasm-bytes");

  auto zipped = site.Find("/index.wasm", "gzip, deflate, br", "");
  ASSERT_TRUE(zipped);
  EXPECT_EQ(zipped->body, "gzipped-wasm");
  std::string etag;
  bool gzip = false;
  for (const auto& [name, value] : zipped->headers) {
    if (name == "ETag") etag = value;
    if (name == "Content-Encoding") gzip = value == "gzip";
  }
  EXPECT_TRUE(gzip);
  ASSERT_FALSE(etag.empty());

  // The tag came from the gzip answer, so it goes back with gzip accepted; a match gives 304
  // without a body.
  auto again = site.Find("/index.wasm", "gzip", etag);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  EXPECT_TRUE(again->body.empty());
}

TEST_F(StaticSiteTest, ServesNothingOutsideItsOwnFiles) {
  const StaticSite site(root_);
  for (const char* path : {"/sub/secret.txt", "/../index.html", "/index.wasm.gz", "/missing.js",
                           "/%2e%2e/etc/passwd", "index.html"})
    EXPECT_FALSE(site.Find(path, "gzip", "")) << path;
}

TEST_F(StaticSiteTest, RefusesAFolderWithoutAPage) {
  // SetUp wrote the page, so it must go first.
  std::filesystem::remove(root_ / "index.html");
  EXPECT_THROW(StaticSite{root_}, std::runtime_error);
  EXPECT_THROW(StaticSite{root_ / "nowhere"}, std::runtime_error);
}

}  // namespace
}  // namespace zelmora::server
