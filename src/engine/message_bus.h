#pragma once
// Named messages between screens ("OnCoinValueChanged" and the like).
// Listeners may add or remove listeners while a message is being sent.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zelmora::engine {

class MessageBus {
 public:
  using Listener = std::function<void(const std::any& payload)>;
  using ListenerId = int;

  // Adds a listener for `message`; the id removes it again.
  ListenerId AddListener(const std::string& message, Listener listener);
  void RemoveListener(const std::string& message, ListenerId id);
  // Calls the listeners of `message` in the order they were added. A listener
  // removed during the send is not called afterwards.
  void Send(const std::string& message, const std::any& payload = {});
  size_t listenerCount(const std::string& message) const;

 private:
  struct Entry {
    ListenerId id;
    std::shared_ptr<Listener> fn;
  };
  std::map<std::string, std::vector<Entry>> listeners_;
  ListenerId next_id_ = 1;
};

}  // namespace zelmora::engine
