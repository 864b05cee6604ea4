/*
 * Keeps listeners by message name in the order they were added, and lets them change the lists
 * during a send by walking a copy checked against the live list.
 */
#include "engine/message_bus.h"

#include <algorithm>

namespace zelmora::engine {

MessageBus::ListenerId MessageBus::AddListener(const std::string& message, Listener listener) {
  const ListenerId id = next_id_++;
  listeners_[message].push_back({id, std::make_shared<Listener>(std::move(listener))});
  return id;
}

void MessageBus::RemoveListener(const std::string& message, ListenerId id) {
  auto it = listeners_.find(message);
  if (it == listeners_.end()) return;
  auto& list = it->second;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Entry& e) { return e.id == id; }),
             list.end());
}

void MessageBus::Send(const std::string& message, const std::any& payload) {
  auto it = listeners_.find(message);
  if (it == listeners_.end()) return;
  // A listener added during the send is not in this copy and first hears the next one. The copied
  // entries share the function objects, so a listener that removes itself stays alive until its
  // call returns.
  const std::vector<Entry> snapshot = it->second;
  for (const Entry& entry : snapshot) {
    auto now = listeners_.find(message);
    if (now == listeners_.end()) return;
    const bool still_there = std::any_of(now->second.begin(), now->second.end(),
                                         [&](const Entry& e) { return e.id == entry.id; });
    if (still_there) (*entry.fn)(payload);
  }
}

size_t MessageBus::listenerCount(const std::string& message) const {
  auto it = listeners_.find(message);
  return it == listeners_.end() ? 0 : it->second.size();
}

}  // namespace zelmora::engine
