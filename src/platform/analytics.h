#pragma once
// An analytics service as the game uses it: started once with the app's key,
// then told about named events with text fields (the game-start event).

#include <map>
#include <string>

namespace zelmora::platform {

enum class AnalyticsLogLevel { Verbose, Debug, Info, Warning, Error };

struct AnalyticsOptions {
  bool crashReporting = true;
  bool logging = true;
  AnalyticsLogLevel logLevel = AnalyticsLogLevel::Verbose;
};

class IAnalytics {
 public:
  virtual ~IAnalytics() = default;
  // Starts the service for the app with `key`; called once per run.
  virtual void Start(const std::string& key, const AnalyticsOptions& options) = 0;
  // Records event `name` with its fields.
  virtual void LogEvent(const std::string& name,
                        const std::map<std::string, std::string>& fields) = 0;
};

}  // namespace zelmora::platform
