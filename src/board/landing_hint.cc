/*
 * Shows where an offered pawn would land, using one hint object shared by the pawns of a layer.
 * ShowLandingHint checks that the pawn is among the controller's movablePawns, asks the rules for
 * the landing, then moves the hint to that square and sets its word. Whenever one of these steps
 * has no result it hides the hint, so a previous pawn's landing does not stay visible.
 */
#include "board/landing_hint.h"

#include "board/ludo_path_object_controller.h"
#include "board/move_controller.h"
#include "board/pawn_controller.h"
#include "engine/scene_builder.h"

namespace zelmora {

namespace {

constexpr const char* kHintName = "LandingHint";
constexpr engine::Color kRingColor{1, 1, 1, 0.55f};
constexpr engine::Color kTextColor{1, 1, 1, 1};
constexpr engine::Color kTextBack{0.09f, 0.15f, 0.26f, 0.9f};

engine::SceneObject* Layer(PawnController& pawn) {
  return pawn.sceneObject().parent();
}

// The hint's object on the pawns' layer, made on first use.
engine::SceneObject& HintOn(engine::SceneObject& layer, float squareSize) {
  // An existing hint is returned as it is, so its size stays that of the square it was first made
  // for.
  if (engine::SceneObject* hint = layer.Find(kHintName)) return *hint;
  engine::SceneObject& hint = layer.CreateChild(kHintName);
  hint.size = {squareSize, squareSize};
  engine::AddShape(hint, "Ring", {}, {squareSize * 1.25f, squareSize * 1.25f}, kRingColor,
                   engine::Shape::Circle);
  // For a square of 40 the ring is 50 across, and the text plate is 104 by 32, centred 44 from the
  // ring's centre.
  engine::SceneObject& back = engine::AddShape(hint, "Text", {0, -squareSize * 1.1f},
                                               {squareSize * 2.6f, squareSize * 0.8f}, kTextBack);
  engine::Label& label = engine::AddText(back, "Label", {}, back.size, "", 20, kTextColor);
  label.bold = true;
  // Stays hidden until ShowLandingHint has placed it and set its word.
  hint.SetActive(false);
  return hint;
}

}  // namespace

std::optional<LandingPreview> ShowLandingHint(PawnController& pawn) {
  MoveController* control = pawn.controller.get();
  const MatchState* match = control ? control->LiveMatch() : nullptr;
  engine::SceneObject* layer = Layer(pawn);
  const bool offered = control && std::find_if(control->movablePawns.begin(),
                                               control->movablePawns.end(), [&](const auto& p) {
                                                 return p.get() == &pawn;
                                               }) != control->movablePawns.end();
  if (!match || !layer || !offered) {
    HideLandingHint(pawn);
    return std::nullopt;
  }
  const std::optional<LandingPreview> landing =
      PreviewLanding(*match, pawn.playerIndex, pawn.index, control->steps);
  // The landing is an index into the pawn's path, so it is checked against the path's length and
  // for an empty entry before the square is read.
  if (!landing || landing->pathIndex >= static_cast<int>(pawn.path.size()) ||
      !pawn.path[landing->pathIndex]) {
    HideLandingHint(pawn);
    return std::nullopt;
  }
  const engine::SceneObject& square = pawn.path[landing->pathIndex]->sceneObject();
  engine::SceneObject& hint = HintOn(*layer, square.size.x);
  // Can be copied unconverted because squares and pawns share one frame.
  hint.position = square.position;
  const std::string word = LandingHintText(*landing);
  if (engine::SceneObject* text = hint.Find("Text")) {
    // A landing without a word shows the ring alone, without an empty plate.
    text->SetActive(!word.empty());
    if (auto* label = text->Find("Label")->GetComponent<engine::Label>()) label->text = word;
  }
  hint.SetActive(true);
  return landing;
}

void HideLandingHint(PawnController& pawn) {
  if (engine::SceneObject* layer = Layer(pawn))
    if (engine::SceneObject* hint = layer->Find(kHintName)) hint->SetActive(false);
}

}  // namespace zelmora
