/*
 * Builds an in-memory map from URL path to file contents and answers requests from it. The
 * constructor does all the disk work and throws if the folder is unusable; after that the map is
 * not changed, and Find only looks up a path, compares the ETag and picks the plain or gzip body.
 */
#include "server/static_site.h"

#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace zelmora::server {

namespace {

// An empty file yields an empty string: inserting nothing sets the fail bit on `out`, while the
// check looks at `in`, which fails when the file cannot be opened.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  if (!in && !in.eof()) throw std::runtime_error("cannot read " + path.string());
  return out.str();
}

bool AcceptsGzip(std::string_view accept_encoding) {
  return accept_encoding.find("gzip") != std::string_view::npos;
}

}  // namespace

std::string ContentTypeOf(std::string_view name) {
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".data", "application/octet-stream"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
  };
  // The comparison is case-sensitive, so "a.PNG" falls through to the generic binary type.
  for (const auto& [ext, type] : kTypes)
    if (name.ends_with(ext)) return std::string(type);
  return "application/octet-stream";
}

StaticSite::StaticSite(const std::filesystem::path& root) {
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec))
    throw std::runtime_error(fmt::format("web root {} is not a folder", root.string()));
  for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    // A .gz file gets no URL of its own; app.js.gz is attached to app.js below.
    if (name.ends_with(".gz")) continue;
    File file;
    file.content_type = ContentTypeOf(name);
    file.body = ReadFile(entry.path());
    const auto gz = entry.path().string() + ".gz";
    if (std::filesystem::is_regular_file(gz, ec)) file.gzip = ReadFile(gz);
    file.etag = fmt::format("\"{:x}-{:x}\"", file.body.size(), std::hash<std::string>{}(file.body));
    files_.emplace("/" + name, std::move(file));
  }
  // Also catches a folder that could not be listed, since the loop then adds nothing.
  if (!files_.contains(std::string_view("/index.html")))
    throw std::runtime_error(fmt::format("web root {} has no index.html", root.string()));
}

std::optional<StaticAnswer> StaticSite::Find(std::string_view path,
                                             std::string_view accept_encoding,
                                             std::string_view if_none_match) const {
  // Without a '?' find gives npos and the whole path stays; "/?v=1" becomes "/", then
  // "/index.html".
  path = path.substr(0, path.find('?'));
  if (path == "/") path = "/index.html";
  const auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  const File& file = it->second;
  StaticAnswer answer;
  answer.content_type = file.content_type;
  answer.headers = {
      {"Cache-Control", "no-cache"}, {"ETag", file.etag}, {"Vary", "Accept-Encoding"}};
  // A substring search, so a list of tags or a W/ prefix still matches.
  if (!if_none_match.empty() && if_none_match.find(file.etag) != std::string_view::npos) {
    answer.status = 304;
    return answer;
  }
  if (!file.gzip.empty() && AcceptsGzip(accept_encoding)) {
    answer.body = file.gzip;
    answer.headers.emplace_back("Content-Encoding", "gzip");
  } else {
    answer.body = file.body;
  }
  return answer;
}

}  // namespace zelmora::server
