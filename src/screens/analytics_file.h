#pragma once
// An analytics service that writes every event as one JSON object per line
// (JSON Lines) to a file in the data folder, for the desktop client and the
// simulator. Lines are appended and flushed one by one, so a crash loses at
// most the line being written. A file that cannot be opened is logged once
// and the events are dropped; the game goes on.
//
// Each line: {"time": "<UTC ISO-8601 with milliseconds>", "event": <name>,
// "fields": {<name>: <text>, ...}}. Start writes an "analytics_start" line
// with the options (not the key).

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/analytics.h"

namespace zelmora {

class AnalyticsFile : public platform::IAnalytics {
 public:
  explicit AnalyticsFile(std::filesystem::path path);

  void Start(const std::string& key, const platform::AnalyticsOptions& options) override;
  void LogEvent(const std::string& name, const std::map<std::string, std::string>& fields) override;

  const std::filesystem::path& path() const { return path_; }

 private:
  void Write(const std::string& event, const std::map<std::string, std::string>& fields);

  std::filesystem::path path_;
  std::ofstream file_;
  bool failed_ = false;
};

}  // namespace zelmora
