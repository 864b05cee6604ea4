#pragma once
// An analytics service that keeps what it is told, for tests and the
// simulator. Install it with app.Set<platform::IAnalytics>(...).

#include <map>
#include <string>
#include <vector>

#include "platform/analytics.h"

namespace zelmora::engine::headless {

class RecordingAnalytics : public platform::IAnalytics {
 public:
  struct Event {
    std::string name;
    std::map<std::string, std::string> fields;
  };

  void Start(const std::string& key, const platform::AnalyticsOptions& options) override {
    startedKeys.push_back(key);
    lastOptions = options;
  }
  void LogEvent(const std::string& name,
                const std::map<std::string, std::string>& fields) override {
    events.push_back({name, fields});
  }

  std::vector<std::string> startedKeys;
  platform::AnalyticsOptions lastOptions;
  std::vector<Event> events;
};

}  // namespace zelmora::engine::headless
