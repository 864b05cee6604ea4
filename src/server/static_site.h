#pragma once
// The web client's files, served beside the API on the same address (GET
// and HEAD): the folder `make web` fills (build/web/site). Every file is read
// once at start and kept in memory, so a request never reaches the file
// system (no path can escape the folder) and costs no disk. A file's .gz
// twin is sent to a browser that accepts gzip. Answers carry the content
// type, an ETag and "Cache-Control: no-cache": the browser keeps the files
// and asks again each visit, and an unchanged file costs a 304.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelmora::server {

struct StaticAnswer {
  int status = 200;  // 200, or 304 for a matching If-None-Match
  std::string content_type;
  std::string body;  // empty for 304
  std::vector<std::pair<std::string, std::string>> headers;
};

class StaticSite {
 public:
  // Reads the regular files directly in `root`. Throws std::runtime_error
  // when `root` is not a folder or holds no index.html.
  explicit StaticSite(const std::filesystem::path& root);

  // The answer for `path` ("/" is "/index.html"; the query is ignored);
  // nothing when the site has no such file. `accept_encoding` and
  // `if_none_match` are the request's headers.
  std::optional<StaticAnswer> Find(std::string_view path, std::string_view accept_encoding,
                                   std::string_view if_none_match) const;

  size_t files() const { return files_.size(); }

 private:
  struct File {
    std::string content_type;
    std::string body;
    std::string gzip;  // the .gz twin; empty when there is none
    std::string etag;
  };
  std::map<std::string, File, std::less<>> files_;
};

// The content type for a file name's extension.
std::string ContentTypeOf(std::string_view name);

}  // namespace zelmora::server
