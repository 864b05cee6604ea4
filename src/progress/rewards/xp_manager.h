#pragma once
// Level tables: named lists of XP totals, one per level. Entry L-1 of a table
// is the total at which level L is left, that is the total needed to reach
// level L+1. The game reads the table named "XP".
//
// Past the table's end the last step is repeated: with n entries, level
// L > n has the threshold entry[n-1] + (L - n) * step, where step is the
// difference of the last two entries (the first entry when there is only
// one), and at least 1. So every level has a threshold above the one before
// it and no level ever reads as the end of the table.

#include <string>
#include <vector>

#include "engine/component.h"

namespace zelmora {

class XPGroup {
 public:
  std::string GraphName = "_Graph Name_";
  std::vector<float> XPValueList;

  // Authoring values: how the list was produced. Not read while playing.
  int levelMax() const { return level_max_; }
  void SetLevelMax(int value);  // kept within 1..9999
  int xpMin() const { return xp_min_; }
  void SetXpMin(int value);  // kept >= 0
  int xpMax() const { return xp_max_; }
  void SetXpMax(int value);  // kept >= 0

 private:
  int level_max_ = 10;
  int xp_min_ = 24;
  int xp_max_ = 120;
};

class XpManager : public engine::Component {
 public:
  std::vector<XPGroup> XPGroupList;

  // The threshold of `level` in the first table named `tableName`. No such
  // table: logs "GraphName is invalid!" and yields -1. Levels below 1 yield
  // 0 (the start of level 1); levels past the table's end follow the rule
  // above; an empty table yields -1 (logged), like a missing one.
  float GetXPValue(const std::string& tableName, int level) const;
};

// The threshold of `level` in `values` by the rules above; -1 when empty.
float ThresholdOf(const std::vector<float>& values, int level);

}  // namespace zelmora
