#pragma once
// The app store's in-app review prompt: the game asks for a review flow and,
// when one is granted, launches it. Whether and how the store shows anything
// is the store's business; the game never learns what the player did.

#include <functional>

namespace zelmora::platform {

class IReviewPrompt {
 public:
  virtual ~IReviewPrompt() = default;
  // Asks the store for a review flow; `ready` runs later on the main thread
  // with whether a flow was granted (false: the store reported an error).
  virtual void RequestReview(std::function<void(bool granted)> ready) = 0;
  // Shows the granted flow; `done` runs later on the main thread when it ends.
  virtual void LaunchReview(std::function<void()> done) = 0;
};

}  // namespace zelmora::platform
