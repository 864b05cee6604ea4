/*
 * Turns the game server's dice counts into a bar chart and shows it in the "Dice" popup.
 * ChartOfCounts and ChartWithoutCounts produce a plain DiceChart, and Show is the one place that
 * draws it. OnEnable draws a waiting chart first, then replaces it when the source answers or
 * fails. BuildDicePopup creates the bars and labels as blanks and must set baseline and
 * chartHeight, since Show derives every bar from those two.
 */
#include "screens/dice_view.h"

#include <fmt/format.h>

#include <algorithm>

#include "audio/audio_manager.h"
#include "engine/app_context.h"
#include "rules/dice_rule.h"
#include "screens/popup_style.h"
#include "screens/screen_style.h"

namespace zelmora {

namespace {

using engine::SceneObject;
using engine::Vec2;

constexpr float kHeight = 1000;
// Bars 30 wide at 17 either side of the middle leave 4 between them and fill 64 of the 88 each
// face has.
constexpr float kBarWidth = 30;
constexpr float kFaceStep = 88;
// A face's two bars stand this far either side of its middle.
constexpr float kPairOffset = 17;
constexpr uint32_t kCountedColour = style::kSky;
constexpr uint32_t kPredictedColour = 0xC8A24A;

// Centres the six columns on x = 0: faces 0 to 5 land at -220, -132, -44, 44, 132 and 220.
float FaceX(int face) {
  return (static_cast<float>(face) - 2.5f) * kFaceStep;
}

}  // namespace

std::string UnreachableStatus() {
  return "The game server cannot be reached, so its counts cannot be shown. The bars show "
         "what the rule predicts.";
}

// Serves the waiting, unreachable and no-rolls cases; hasCounts stays false, which tells Show to
// leave out the counted bars.
DiceChart ChartWithoutCounts(const std::string& status) {
  DiceChart chart;
  chart.predicted = StationaryFaces(kOnlineDieRule);
  chart.status = status;
  return chart;
}

DiceChart ChartOfCounts(const platform::DiceCounts& counts) {
  // Also keeps the divisions by counts.rolls below from dividing by zero.
  if (counts.rolls <= 0) return ChartWithoutCounts("The game server has counted no rolls yet.");
  DiceChart chart;
  chart.hasCounts = true;
  for (int i = 0; i < 6; ++i)
    chart.counted[i] = static_cast<double>(counts.faces[i]) / static_cast<double>(counts.rolls);
  // The two dice keep slightly different allowances: predict the same mix.
  const FaceChances human = StationaryFaces(kOnlineDieRule);
  const FaceChances computer = StationaryFaces(kScriptDieRule);
  const double mixed = static_cast<double>(counts.humanRolls + counts.computerRolls);
  // With 300 human and 100 computer rolls the share is 0.75, so each face is predicted as 0.75 of
  // the human chance plus 0.25 of the computer's. If neither kind was counted, the share is 1 and
  // the human rule stands alone.
  const double share = mixed > 0 ? static_cast<double>(counts.humanRolls) / mixed : 1;
  for (int i = 0; i < 6; ++i) chart.predicted[i] = share * human[i] + (1 - share) * computer[i];
  chart.status = fmt::format("{} {} counted; longest run without a six: {}.\n", counts.rolls,
                             counts.rolls == 1 ? "roll" : "rolls", counts.longestRunWithoutSix);
  // pValue may be absent. The status already ends in a line break, so either sentence stands on a
  // second line.
  chart.status += counts.pValue
                      ? fmt::format("Chi-square test against the rule: p = {:.2f}.", *counts.pValue)
                      : std::string("Too few rolls yet to test them against the rule.");
  return chart;
}

void DiceViewController::OnEnable() {
  // Drawn before the request, so the popup has bars and a message while the answer is pending.
  Show(ChartWithoutCounts("Asking the game server for its counts\u2026"));
  auto* source = app().Get<platform::DiceStatsSource>();
  if (!source) {
    Show(ChartWithoutCounts(UnreachableStatus()));
    return;
  }
  // The answer can come after the popup has gone, so both callbacks test this Ref before they
  // touch the controller.
  engine::Ref<DiceViewController> self(this);
  source->Fetch(
      [self](const platform::DiceCounts& counts) {
        if (self) self->Show(ChartOfCounts(counts));
      },
      [self](const platform::BackendError& error) {
        if (!self) return;
        self->app().log().Warning("Dice counts not read: " + error.message);
        self->Show(ChartWithoutCounts(UnreachableStatus()));
      });
}

// Sets visibility, size and position afresh on each call, so charts with and without counts can
// follow each other in either order. Parts that are not set are skipped.
void DiceViewController::Show(const DiceChart& chart) {
  shown_ = chart;
  // A share of 0.175 is half of kChartTop and gives 135 of a 270 high chart. Shares above 0.35
  // stop at full height, though their label still gives the real percentage.
  const auto height = [&](double share) {
    return static_cast<float>(std::clamp(share / kChartTop, 0.0, 1.0)) * chartHeight;
  };
  for (int i = 0; i < 6; ++i) {
    const float counted = chart.hasCounts ? height(chart.counted[i]) : 0;
    const float predicted = height(chart.predicted[i]);
    if (countedBars[i]) {
      countedBars[i]->SetActive(chart.hasCounts);
      // At least 2 high, so a face that never came up still shows a sliver.
      countedBars[i]->size.y = std::max(counted, 2.f);
      // Positions are centres and y grows downward: a bar 135 high on baseline 150 is centred at
      // 82.5, which puts its foot at 150.
      countedBars[i]->position.y = baseline - countedBars[i]->size.y / 2;
    }
    if (predictedBars[i]) {
      predictedBars[i]->position.x = FaceX(i) + (chart.hasCounts ? kPairOffset : 0);
      predictedBars[i]->size.y = std::max(predicted, 2.f);
      predictedBars[i]->position.y = baseline - predictedBars[i]->size.y / 2;
    }
    if (shareLabels[i]) {
      const double share = chart.hasCounts ? chart.counted[i] : chart.predicted[i];
      shareLabels[i]->text = fmt::format("{:.1f}%", share * 100);
      // Sits 20 above the taller bar; without counts, counted is 0 and the predicted bar decides.
      shareLabels[i]->sceneObject().position.y = baseline - std::max(counted, predicted) - 20;
    }
  }
  if (countedKey) countedKey->SetActive(chart.hasCounts);
  // 125 is the place BuildDicePopup gave the key beside "Counted".
  if (predictedKey) predictedKey->position.x = chart.hasCounts ? 125.f : 20.f;
  if (status) status->text = chart.status;
}

void BuildDicePopup(SceneObject& root, engine::Popup& popup) {
  SceneObject& panel = AddPopupPanel(root, kHeight);
  AddPopupTitle(panel, popup, "Dice", false);
  auto& controller = root.AddComponent<DiceViewController>();

  style::AddText(panel, "Rule", {0, -318}, {540, 230}, DiceRuleText(), style::kSmallSize + 2,
                 style::kInk);

  SceneObject& legend = style::AddObject(panel, "Legend", {0, -172}, {540, 40});
  SceneObject& counted = style::AddObject(legend, "CountedKey", {-125, 0}, {250, 40});
  controller.countedKey = &counted;
  style::AddBox(counted, "CountedSwatch", {-80, 0}, {26, 26}, kCountedColour, 6);
  style::AddText(counted, "CountedText", {25, 0}, {170, 36}, "Counted", style::kSmallSize,
                 style::kInk, true, engine::TextAlign::Left);
  SceneObject& predicted = style::AddObject(legend, "PredictedKey", {125, 0}, {250, 40});
  controller.predictedKey = &predicted;
  style::AddBox(predicted, "PredictedSwatch", {-80, 0}, {26, 26}, kPredictedColour, 6);
  style::AddText(predicted, "PredictedText", {25, 0}, {170, 36}, "The rule", style::kSmallSize,
                 style::kInk, true, engine::TextAlign::Left);

  // The chart: a baseline, and per face its two bars standing on it.
  SceneObject& chart = style::AddObject(panel, "Chart", {0, 40}, {560, 340});
  controller.baseline = 150;
  // Full bars reach up to y = -120, which leaves 50 inside the 340 high chart for the share labels
  // above them.
  controller.chartHeight = 270;
  // The line is 4 high and centred 2 below the baseline, so its top edge is where the bars stand.
  style::AddBox(chart, "Baseline", {0, controller.baseline + 2}, {540, 4}, style::kMuted, 0);
  for (int i = 0; i < 6; ++i) {
    const std::string index = std::to_string(i);
    const float x = FaceX(i);
    // Height 2 and y 0 are placeholders until the first Show.
    controller.countedBars[i] = &style::AddBox(chart, "Counted" + index, {x - kPairOffset, 0},
                                               {kBarWidth, 2}, kCountedColour, 4);
    controller.predictedBars[i] = &style::AddBox(chart, "Predicted" + index, {x + kPairOffset, 0},
                                                 {kBarWidth, 2}, kPredictedColour, 4);
    controller.shareLabels[i] =
        &style::AddText(chart, "Share" + index, {x, 0}, {86, 30}, "", 17, style::kInk, true);
    style::AddText(chart, "Face" + index, {x, controller.baseline + 28}, {60, 40},
                   std::to_string(i + 1), style::kBodySize, style::kInk, true);
  }

  controller.status =
      &style::AddText(panel, "Status", {0, 300}, {540, 120}, "", style::kSmallSize, style::kInk);
  AddPopupButton(panel, popup, "Close", kPopupGreen, {0, kHeight / 2 - 85}, 280);
  popup.SetButtonCallback(0, [] { AudioManager::Instance().OnPopupClosed(); });
}

}  // namespace zelmora
