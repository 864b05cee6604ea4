/*
 * Carries the network clients' traffic on the page's own WebSocket and fetch. A BrowserLink queues
 * text frames until its socket opens, sends directly after that, and ends either by Close, which
 * is silent, or by Fail, which gives the reason to the owner's lost handler. A BrowserChannel
 * keeps requests in a queue whose front is the one under way: Next starts it, OnDone collects the
 * answer, and Finish hands it over and schedules the following one. Both need a shared_ptr owner,
 * because their callbacks reach them through weak_from_this.
 */
#include "services/net/browser_transport.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>
#include <emscripten/websocket.h>
#include <fmt/format.h>

#include <cstring>
#include <deque>

namespace zelmora::services::net {
namespace {

// The browser calls back with a raw pointer. Each socket or request gets a
// small box holding a weak reference, so a callback that comes after its
// owner is gone finds nothing and does nothing.
template <class T>
struct Box {
  std::weak_ptr<T> target;
};

// One connection, used once: open_, closing_ and ended_ are set but not cleared again, so a new
// connection needs a new object.
class BrowserLink : public MessageLink, public std::enable_shared_from_this<BrowserLink> {
 public:
  BrowserLink(Options options, Handlers handlers, bool secure)
      : options_(std::move(options)), handlers_(std::move(handlers)), secure_(secure) {}

  ~BrowserLink() override { Drop(); }

  // Must be called after the link has a shared owner, since weak_from_this is empty before that. A
  // failure to create the socket reaches the lost handler before Start returns.
  void Start(std::vector<std::string> first) override {
    for (std::string& frame : first) queue_.push_back(std::move(frame));
    if (!emscripten_websocket_is_supported()) {
      Fail("this browser has no WebSocket");
      return;
    }
    const std::string url =
        fmt::format("{}://{}:{}{}", secure_ ? "wss" : "ws", options_.address.host,
                    options_.address.port, options_.path);
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    attributes.url = url.c_str();
    attributes.protocols = nullptr;
    attributes.createOnMainThread = EM_TRUE;
    const EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attributes);
    if (socket <= 0) {
      Fail(fmt::format("cannot open a WebSocket to {}", url));
      return;
    }
    socket_ = socket;
    // The browser keeps this raw pointer for the socket callbacks below and for both timers, so
    // the box must outlive the socket and is not freed by Drop.
    box_ = new Box<BrowserLink>{weak_from_this()};
    emscripten_websocket_set_onopen_callback(socket_, box_, OnOpen);
    emscripten_websocket_set_onmessage_callback(socket_, box_, OnMessage);
    emscripten_websocket_set_onerror_callback(socket_, box_, OnError);
    emscripten_websocket_set_onclose_callback(socket_, box_, OnClose);
    connect_timer_ = emscripten_set_timeout(OnConnectTimeout,
                                            static_cast<double>(options_.connect_timeout_ms), box_);
  }

  void Send(std::string frame) override {
    if (closing_ || ended_) return;
    if (!open_) {
      queue_.push_back(std::move(frame));
      return;
    }
    emscripten_websocket_send_utf8_text(socket_, frame.c_str());
  }

  // closing_ goes up first, so that no callback reports to the owner from here on. The close must
  // be requested before Drop, which deletes the socket and zeroes its handle. Code 1000 is the
  // WebSocket standard's normal closure.
  void Close() override {
    if (closing_) return;
    closing_ = true;
    if (socket_ > 0 && !ended_) emscripten_websocket_close(socket_, 1000, "");
    Drop();
  }

  void SetPinging(bool pinging) override { pinging_ = pinging; }

 private:
  static BrowserLink* From(void* user) {
    auto self = static_cast<Box<BrowserLink>*>(user)->target.lock();
    return self.get();  // the link is owned by its client, alive while it can be reached
  }

  static EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent*, void* user) {
    BrowserLink* self = From(user);
    if (!self || self->closing_) return EM_TRUE;
    self->open_ = true;
    emscripten_clear_timeout(self->connect_timer_);
    self->connect_timer_ = 0;
    // Frames queued before the opening leave first and in order. Nothing can call Send in between,
    // because the page runs on one thread.
    for (const std::string& frame : self->queue_)
      emscripten_websocket_send_utf8_text(self->socket_, frame.c_str());
    self->queue_.clear();
    self->ping_timer_ = emscripten_set_interval(
        OnPing, static_cast<double>(self->options_.ping_interval_ms), self->box_);
    return EM_TRUE;
  }

  // Binary frames are ignored. The view handed on points into the event's own buffer, so the
  // handler must copy whatever it wants to keep.
  static EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* event, void* user) {
    BrowserLink* self = From(user);
    if (!self || self->closing_ || !event->isText) return EM_TRUE;
    // Text arrives with its terminating zero counted.
    const uint32_t size = event->numBytes > 0 ? event->numBytes - 1 : 0;
    self->handlers_.message(std::string_view(reinterpret_cast<const char*>(event->data), size));
    return EM_TRUE;
  }

  static EM_BOOL OnError(int, const EmscriptenWebSocketErrorEvent*, void* user) {
    // The close event that follows says how it ended.
    (void)user;
    return EM_TRUE;
  }

  static EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent* event, void* user) {
    BrowserLink* self = From(user);
    if (!self || self->closing_) return EM_TRUE;
    self->Fail(self->open_ ? fmt::format("the server closed the connection ({} {})", event->code,
                                         event->reason)
                           : fmt::format("cannot connect to {}:{}", self->options_.address.host,
                                         self->options_.address.port));
    return EM_TRUE;
  }

  static void OnConnectTimeout(void* user) {
    BrowserLink* self = From(user);
    if (!self || self->open_ || self->closing_ || self->ended_) return;
    self->connect_timer_ = 0;
    self->Fail(fmt::format("cannot connect to {}:{}: no answer within {} ms",
                           self->options_.address.host, self->options_.address.port,
                           self->options_.connect_timeout_ms));
  }

  static void OnPing(void* user) {
    BrowserLink* self = From(user);
    if (!self || !self->open_ || self->closing_ || self->ended_ || !self->pinging_) return;
    emscripten_websocket_send_utf8_text(self->socket_, self->options_.ping_frame().c_str());
  }

  // Ends the link and tells its owner once.
  void Fail(std::string reason) {
    if (ended_) return;
    ended_ = true;
    // The socket and timers go before the handler runs, so the owner hears of the loss when the
    // link already holds neither.
    Drop();
    if (!closing_ && handlers_.lost) handlers_.lost(std::move(reason));
  }

  // Lets go of the socket and the timers; the box stays for callbacks
  // still queued in the browser (they find the link gone).
  void Drop() {
    // Zero marks a timer or socket as absent, which makes a second call do nothing. Close, Fail
    // and the destructor can therefore all run this on the same link.
    if (connect_timer_) emscripten_clear_timeout(connect_timer_);
    if (ping_timer_) emscripten_clear_interval(ping_timer_);
    connect_timer_ = ping_timer_ = 0;
    if (socket_ > 0) emscripten_websocket_delete(socket_);
    socket_ = 0;
  }

  Options options_;
  Handlers handlers_;
  bool secure_;
  EMSCRIPTEN_WEBSOCKET_T socket_ = 0;
  Box<BrowserLink>* box_ = nullptr;
  long connect_timer_ = 0, ping_timer_ = 0;
  std::deque<std::string> queue_;
  bool open_ = false, closing_ = false, ended_ = false, pinging_ = true;
};

// POST and GET requests through fetch, one at a time in the order made.
class BrowserChannel : public HttpChannel, public std::enable_shared_from_this<BrowserChannel> {
 public:
  BrowserChannel(Options options, bool secure) : options_(std::move(options)), secure_(secure) {}

  // After Shutdown a call is dropped and its done is not invoked. While busy_ is set a job just
  // waits: with A under way, B and C stay queued and leave one by one as Finish schedules Next.
  void Request(Call call, Done done) override {
    if (closed_) return;
    jobs_.push_back({std::move(call), std::move(done)});
    if (!busy_) Next();
  }

  // A fetch under way is not aborted. OnDone still frees its memory, and Finish then returns
  // without calling done.
  void Shutdown() override {
    closed_ = true;
    jobs_.clear();
  }

 private:
  struct Job {
    Call call;
    Done done;
  };
  // What a fetch reads while it runs, kept apart from the channel so that it stays valid if the
  // channel is destroyed first. headers points into authorization, so that string must not change
  // once the pointer is taken.
  struct Pending {
    std::weak_ptr<BrowserChannel> channel;
    std::string url, authorization, body;
    std::vector<const char*> headers;
  };

  void Next() {
    if (closed_ || jobs_.empty()) {
      busy_ = false;
      return;
    }
    busy_ = true;
    // A reference into the queue: the job stays at the front until Finish removes it, so call must
    // not be used after Finish.
    const Call& call = jobs_.front().call;
    // A bad address fails each request through the ordinary reply path, with status 0 and a
    // failure text.
    if (!options_.address) {
      Finish({0, "", fmt::format("\"{}\" is not a server address", options_.server)});
      return;
    }
    auto* pending = new Pending;
    pending->channel = weak_from_this();
    pending->url = fmt::format("{}://{}:{}{}", secure_ ? "https" : "http", options_.address->host,
                               options_.address->port, call.target);
    pending->body = call.get ? std::string() : call.body;
    pending->headers = {"Content-Type", "application/json"};
    // With the bearer abc the list becomes Content-Type, application/json, Authorization, Bearer
    // abc, null: names and values in turn, with the null marking the end.
    if (!call.bearer.empty()) {
      pending->authorization = "Bearer " + call.bearer;
      pending->headers.push_back("Authorization");
      pending->headers.push_back(pending->authorization.c_str());
    }
    pending->headers.push_back(nullptr);
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, call.get ? "GET" : "POST");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = pending->headers.data();
    attr.requestData = pending->body.data();
    attr.requestDataSize = pending->body.size();
    attr.timeoutMSecs = static_cast<unsigned>(options_.request_timeout_ms);
    attr.userData = pending;
    // Both outcomes end in OnDone, which tells them apart by status. An error answer such as 404
    // still has a status and perhaps a body, so it is passed on as a reply.
    attr.onsuccess = OnDone;
    attr.onerror = OnDone;
    emscripten_fetch(&attr, pending->url.c_str());
  }

  static void OnDone(emscripten_fetch_t* fetch) {
    // Takes back the Pending that Next handed to the browser, so it is freed even when the channel
    // is gone.
    std::unique_ptr<Pending> pending(static_cast<Pending*>(fetch->userData));
    Reply reply;
    reply.status = fetch->status;
    if (fetch->data && fetch->numBytes > 0)
      reply.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    if (reply.status == 0) reply.failure = "the server cannot be reached (" + pending->url + ")";
    // Closing frees the fetched data, so the body has to be copied out before this.
    emscripten_fetch_close(fetch);
    if (auto self = pending->channel.lock()) self->Finish(std::move(reply));
  }

  void Finish(Reply reply) {
    if (closed_ || jobs_.empty()) return;
    Done done = std::move(jobs_.front().done);
    jobs_.pop_front();
    // The next request leaves from the browser's loop, not inside this reply.
    emscripten_async_call(
        [](void* user) {
          auto* box = static_cast<Box<BrowserChannel>*>(user);
          if (auto self = box->target.lock()) self->Next();
          delete box;
        },
        new Box<BrowserChannel>{weak_from_this()}, 0);
    // busy_ is still set here, so a Request made from inside done joins the queue and waits for
    // the scheduled Next.
    if (done) done(std::move(reply));
  }

  Options options_;
  bool secure_;
  std::deque<Job> jobs_;
  bool busy_ = false, closed_ = false;
};

}  // namespace

std::shared_ptr<MessageLink> BrowserTransport::OpenLink(MessageLink::Options options,
                                                        MessageLink::Handlers handlers) {
  return std::make_shared<BrowserLink>(std::move(options), std::move(handlers), secure_);
}

std::shared_ptr<HttpChannel> BrowserTransport::OpenChannel(HttpChannel::Options options) {
  return std::make_shared<BrowserChannel>(std::move(options), secure_);
}

}  // namespace zelmora::services::net
