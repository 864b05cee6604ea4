#pragma once
// The "Dice" popup, reached from the settings: the dice rule in two plain
// sentences, and what the game server's dice have shown as a bar chart,
// each face's counted share beside the share the rule predicts for the same
// dice. When the server cannot be reached it says so and shows the rule's
// bars alone.

#include <array>
#include <string>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "platform/dice_stats.h"

namespace zelmora {

// What the popup shows.
struct DiceChart {
  std::array<double, 6> counted{};    // faces 1 … 6, shares of the rolls
  std::array<double, 6> predicted{};  // the rule's shares for the same dice
  bool hasCounts = false;             // counted holds the server's counts
  std::string status;                 // the line under the chart
};

// The chart of the server's counts: the prediction mixes the players' and
// the computer seats' rules in the proportion of their rolls.
DiceChart ChartOfCounts(const platform::DiceCounts& counts);
// The chart without counts: the rule alone (the players' die), and `status`.
DiceChart ChartWithoutCounts(const std::string& status);
// The message when the server cannot be reached or refuses.
std::string UnreachableStatus();

class DiceViewController : public engine::Component {
 public:
  std::array<engine::Ref<engine::SceneObject>, 6> countedBars, predictedBars;
  std::array<engine::Ref<engine::Label>, 6> shareLabels;
  engine::Ref<engine::SceneObject> countedKey;  // the legend's "Counted"
  // The legend's "The rule": centred when it is the only key.
  engine::Ref<engine::SceneObject> predictedKey;
  engine::Ref<engine::Label> status;
  // Height in pixels of a bar at share 1 / kChartTop.
  float chartHeight = 0;
  float baseline = 0;

  // The popup shows: asks the server for its counts (the device's
  // DiceStatsSource); without one, or when it fails, the unreachable chart.
  void OnEnable() override;
  // Draws `chart`: bar heights, the counted shares above them (the rule's
  // bars alone and centred without counts), the status.
  void Show(const DiceChart& chart);
  const DiceChart& shown() const { return shown_; }

  // The share at the top of the chart.
  static constexpr double kChartTop = 0.35;

 private:
  DiceChart shown_;
};

// The "Dice" template: ribbon "Dice", the rule ("Rule"), the legend, the
// bars ("Counted0" … "Counted5", "Predicted0" … "Predicted5"), the status
// line ("Status") and the closing button (the popup's only button).
void BuildDicePopup(engine::SceneObject& root, engine::Popup& popup);

}  // namespace zelmora
