#pragma once
// Asking the server for a reward or purchase, as every screen that pays one
// does: the server decides and pays, the screen shows its answer. The
// balance the server answered lands on the player's record only when the
// screen says so (LandServerBalance), so that an animation can finish first;
// a refusal is shown in the "PopupBtn1" popup with the server's reason.

#include <functional>
#include <string>

#include "platform/backend.h"

namespace zelmora {

using RewardPaid = std::function<void(const platform::RewardResult&)>;
using RewardRefused = std::function<void(const platform::BackendError&)>;

// Sends the claim to the device's backend. Later, on the main thread,
// exactly one of: `paid` with the server's answer, or the refusal popup
// then `refused` (no backend counts as a refusal).
void ClaimServerReward(const platform::ClaimRewardRequest& request, RewardPaid paid,
                       RewardRefused refused = {});

// The same for a reward that a watched video pays or doubles: first the
// local ad network's completion token for the video, then the claim with it.
void ClaimServerRewardWithVideo(platform::ClaimRewardRequest request, RewardPaid paid,
                                RewardRefused refused = {});

// The record takes the server's balance and "OnCoinValueChanged" is sent.
void LandServerBalance(const platform::RewardResult& result);

// A request id no earlier request of this device used: a paid spin or an
// emoji resent after a lost answer is then paid once.
std::string NewRewardRequestId();

// The popup of a refusal: "Not Now" for a reward not ready yet, "Reward" for
// one paid already, otherwise "Reward Refused"; the server's reason below.
void ShowRewardRefusal(const platform::BackendError& error);

}  // namespace zelmora
