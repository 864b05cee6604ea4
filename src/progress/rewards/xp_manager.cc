/*
 * Keeps authoring values in range and looks up level thresholds; GetXPValue finds the table and
 * ThresholdOf does the arithmetic.
 */
#include "progress/rewards/xp_manager.h"

#include <algorithm>

#include "engine/log.h"

namespace zelmora {

void XPGroup::SetLevelMax(int value) {
  level_max_ = std::clamp(value, 1, 9999);
}

void XPGroup::SetXpMin(int value) {
  xp_min_ = std::max(value, 0);
}

void XPGroup::SetXpMax(int value) {
  xp_max_ = std::max(value, 0);
}

float ThresholdOf(const std::vector<float>& values, int level) {
  if (values.empty()) return -1;
  if (level < 1) return 0;
  const size_t count = values.size();
  if (static_cast<size_t>(level) <= count) return values[level - 1];
  const float last = values[count - 1];
  // For values 10, 30, 60 and level 5 the step is 30, giving 60 + 2 * 30 = 120.
  float step = count >= 2 ? last - values[count - 2] : last;
  // Equal last entries would give a step of 0 and the same threshold for every later level.
  step = std::max(step, 1.0f);
  return last + static_cast<float>(level - static_cast<int>(count)) * step;
}

float XpManager::GetXPValue(const std::string& tableName, int level) const {
  for (const XPGroup& group : XPGroupList) {
    if (group.GraphName != tableName) continue;
    if (group.XPValueList.empty()) engine::LogError("Level table " + tableName + " is empty");
    return ThresholdOf(group.XPValueList, level);
  }
  engine::LogError("GraphName is invalid!");
  return -1;
}

}  // namespace zelmora
