#pragma once
// Per-frame input state that components poll: the back key and keys pressed
// this frame. Taps go straight to the widget hit (see ui.h).

#include <set>

namespace zelmora::engine {

class Input {
 public:
  // True during the frame after the back key was pressed.
  bool GetBackKeyDown() const { return back_now_; }
  bool GetKeyDown(int key) const { return keys_now_.count(key) > 0; }

  // The back key's press was used up (a popup closed on it): components
  // polling later in the frame do not see it.
  void ConsumeBack() { back_now_ = false; }

  // Backends and the harness queue presses for the next frame.
  void PressBack() { back_next_ = true; }
  void PressKey(int key) { keys_next_.insert(key); }

  // Some press is queued or down this frame.
  bool Busy() const { return back_now_ || back_next_ || !keys_now_.empty() || !keys_next_.empty(); }

  // Called by the app context at the start of each frame.
  void BeginFrame() {
    back_now_ = back_next_;
    back_next_ = false;
    keys_now_.swap(keys_next_);
    keys_next_.clear();
  }

 private:
  bool back_now_ = false, back_next_ = false;
  std::set<int> keys_now_, keys_next_;
};

}  // namespace zelmora::engine
