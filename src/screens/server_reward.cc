/*
 * Carries a reward claim to the device's backend and brings the answer back to the screen. A video
 * claim first obtains a token and then continues as a plain claim; at either stage a refusal goes
 * through OnRefusal, which shows the popup before telling the caller. A successful claim does not
 * touch the player's record: the screen calls LandServerBalance when it is ready.
 */
#include "screens/server_reward.h"

#include <fmt/format.h>

#include <cctype>
#include <utility>

#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/log.h"
#include "engine/message_bus.h"
#include "screens/ui_manager.h"

namespace zelmora {
namespace {

// Null when the device has no backend; both claim functions turn that into a refusal.
platform::Backend* DeviceBackend() {
  return engine::AppContext::Current().Get<platform::Backend>();
}

// What a refusal does: the popup, then `refused`.
platform::BackendErrorCallback OnRefusal(RewardRefused refused) {
  // The caller's callback is moved into the closure, since the answer arrives after the claiming
  // function has returned. It may be empty, hence the test.
  return [refused = std::move(refused)](const platform::BackendError& error) {
    ShowRewardRefusal(error);
    if (refused) refused(error);
  };
}

// Refuses on the next frame, as the backend would.
void RefuseLater(platform::BackendError error, RewardRefused refused) {
  // Posted rather than called directly, so a caller can finish its own setup before `refused`
  // runs, with or without a backend.
  engine::AppContext::Current().Post(
      [error, onRefusal = OnRefusal(std::move(refused))] { onRefusal(error); });
}

}  // namespace

void ShowRewardRefusal(const platform::BackendError& error) {
  engine::LogWarning(fmt::format("The server refused the reward: {} ({})", error.message,
                                 platform::ToString(error.code)));
  const char* title = "Reward Refused";
  if (error.code == platform::BackendErrorCode::RewardNotReady) title = "Not Now";
  if (error.code == platform::BackendErrorCode::AlreadyClaimed) title = "Reward";
  std::string message = error.message;
  // An outage replaces the backend's own text, so the internal "no backend" never reaches the
  // player; the log line above still has it.
  if (error.code == platform::BackendErrorCode::ServiceUnavailable)
    message = "The server cannot be reached. Please try again later.";
  if (!message.empty()) message[0] = static_cast<char>(std::toupper(message[0]));
  UIManager::Instance().ShowMessage("PopupBtn1", title, message + ".");
}

void ClaimServerReward(const platform::ClaimRewardRequest& request, RewardPaid paid,
                       RewardRefused refused) {
  platform::Backend* backend = DeviceBackend();
  if (!backend)
    return RefuseLater({platform::BackendErrorCode::ServiceUnavailable, "no backend", ""}, refused);
  backend->ClaimReward(
      request,
      [paid](const platform::RewardResult& result) {
        if (paid) paid(result);
      },
      OnRefusal(refused));
}

void ClaimServerRewardWithVideo(platform::ClaimRewardRequest request, RewardPaid paid,
                                RewardRefused refused) {
  platform::Backend* backend = DeviceBackend();
  if (!backend)
    return RefuseLater({platform::BackendErrorCode::ServiceUnavailable, "no backend", ""}, refused);
  backend->IssueRewardProof(
      {platform::RewardProofKind::VideoCompletion, ""},
      [request, paid, refused](const std::string& token) mutable {
        // `request` is the closure's own copy, and the lambda is mutable so that the token can be
        // written into it. If no token is issued, the claim is never sent.
        request.video_token = token;
        ClaimServerReward(request, paid, refused);
      },
      OnRefusal(refused));
}

void LandServerBalance(const platform::RewardResult& result) {
  // The server's total replaces the stored coins rather than being added, so landing the same
  // result twice does no harm. Without a record the message is still sent.
  if (MyPlayerData* record = GameManager::Instance().myPlayerData.get())
    record->SetFromServer(MyPlayerData::CoinsKey, std::to_string(result.balance));
  engine::AppContext::Current().bus().Send("OnCoinValueChanged");
}

std::string NewRewardRequestId() {
  // 60 random bits from the device's random source.
  engine::Random& random = engine::AppContext::Current().random();
  // Each half is 30 bits padded to eight hex digits, so the id is always 16 characters: 255 and 1
  // give "000000ff00000001". Without the padding, different pairs could run together into the same
  // text.
  return fmt::format("{:08x}{:08x}", random.Range(0, 1 << 30), random.Range(0, 1 << 30));
}

}  // namespace zelmora
