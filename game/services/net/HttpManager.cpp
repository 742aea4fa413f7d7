/*
 * Queues HTTP transfers and polls them once per frame until each one finishes, times out, is
 * cancelled or loses its owner. The Simple, Post and Get calls build a transfer and end in
 * AddRequest, which stores it with its callbacks and wakes Update. Ending a request only marks it
 * finished; Update erases marked entries after its pass, so references into requests_ hold while
 * callbacks run. Requests added during a pass wait in incoming_ and are merged at its end. With
 * both lists empty, Update switches itself off.
 */
#include "game/services/net/HttpManager.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace ZynPlugin {

HttpManager* HttpManager::Ins = nullptr;

HttpManager& HttpManager::Instance(engine::Engine& engine) {
  // Ins alone is not enough: it may belong to another engine, or sit on an object already being
  // destroyed whose OnDestroy has yet to clear it. In both cases a new object is made, and its
  // Awake takes over Ins.
  if (Ins && &Ins->engine() == &engine && !Ins->gameObject().isDestroying()) return *Ins;
  engine::GameObject* object = engine.CreateObject(kObjectName);
  engine.DontDestroyOnLoad(object);
  return *object->AddComponent<HttpManager>();
}

void HttpManager::Awake() { Ins = this; }

void HttpManager::OnDestroy() {
  // A newer manager may already have taken Ins, and the old one must not clear it.
  if (Ins == this) Ins = nullptr;
  // Dropping the handles stops the transfers; nothing is called back.
  requests_.clear();
  incoming_.clear();
}

engine::HttpTransfer HttpManager::StartTransfer(engine::HttpRequestDef def) {
  engine::Http* http = engine().GetSystem<engine::Http>();
  // The failure is returned as a transfer so that it takes the ordinary path: the caller still
  // gets an id, and the error arrives through onDone in a later Update, not from inside this call.
  if (!http) return engine::HttpTransfer::Failed("No transfer service");
  return http->Start(std::move(def));
}

HttpManager::RequestId HttpManager::SimplePost(std::string url, engine::FormFields form, DoneCallback onDone,
                                               ProgressCallback onProgress, engine::Ref<engine::Component> owner) {
  return Post(std::move(url), std::move(form),
              RequestDef{kSimpleTimeOut, std::move(onDone), std::move(onProgress), std::move(owner)});
}

HttpManager::RequestId HttpManager::SimpleGet(std::string url, DoneCallback onDone, ProgressCallback onProgress,
                                              engine::Ref<engine::Component> owner) {
  return Get(std::move(url), RequestDef{kSimpleTimeOut, std::move(onDone), std::move(onProgress), std::move(owner)});
}

HttpManager::RequestId HttpManager::Post(std::string url, engine::FormFields form, RequestDef def) {
  engine::HttpRequestDef transfer;
  transfer.method = engine::HttpMethod::Post;
  transfer.url = std::move(url);
  transfer.form = std::move(form);
  return AddRequest(StartTransfer(std::move(transfer)), std::move(def));
}

HttpManager::RequestId HttpManager::Get(std::string url, RequestDef def) {
  engine::HttpRequestDef transfer;
  transfer.url = std::move(url);
  return AddRequest(StartTransfer(std::move(transfer)), std::move(def));
}

HttpManager::RequestId HttpManager::AddRequest(engine::HttpTransfer transfer, RequestDef def) {
  Request request;
  request.id = nextId_++;
  // An invalid handle is replaced by a failed transfer, so the request still completes with an
  // error.
  request.transfer = transfer.valid() ? std::move(transfer) : engine::HttpTransfer::Failed("No transfer");
  request.onDone = std::move(def.onDone);
  request.onProgress = std::move(def.onProgress);
  request.addedAt = engine().time().realtimeSinceStartup;
  request.timeOut = def.timeOut;
  // Remembered separately because an empty owner reference looks the same whether it was never set
  // or its component was freed. Has to be read before the move on the next line.
  request.hasOwner = static_cast<bool>(def.owner);
  request.owner = std::move(def.owner);
  // Read before request is moved away. During a pass the entry goes to incoming_, because growing
  // requests_ could move the entry Update is working on.
  const RequestId id = request.id;
  (examining_ ? incoming_ : requests_).push_back(std::move(request));
  // Needed because Update stops itself once the queue is empty.
  ResumeUpdates();
  return id;
}

bool HttpManager::Cancel(RequestId id) {
  for (auto* list : {&requests_, &incoming_}) {
    for (Request& r : *list) {
      // A finished entry counts as gone even while it is still in the list, so a request that
      // cancels itself from its own onDone gets false.
      if (r.id != id || r.finished) continue;
      r.finished = true;
      r.onDone = nullptr;
      r.onProgress = nullptr;
      // Stopped at once, even in the middle of a pass (the entry itself goes after the pass).
      r.transfer.Cancel();
      return true;
    }
  }
  return false;
}

std::size_t HttpManager::Count() const {
  auto live = [](const Request& r) { return !r.finished; };
  return static_cast<std::size_t>(std::count_if(requests_.begin(), requests_.end(), live) +
                                  std::count_if(incoming_.begin(), incoming_.end(), live));
}

void HttpManager::Complete(Request& request, const std::optional<std::string>& error) {
  // Marked before the callback runs, so Count and Cancel called from inside it already treat this
  // request as over.
  request.finished = true;
  DoneCallback done = std::move(request.onDone);
  request.onDone = nullptr;
  if (!done) return;
  try {
    done(error, request.transfer);
  } catch (const std::exception& e) {
    engine::Log::Exception(std::string("[HttpManager] completion callback: ") + e.what());
  } catch (...) {
    engine::Log::Exception("[HttpManager] completion callback threw");
  }
}

void HttpManager::Update() {
  if (requests_.empty() && incoming_.empty()) {
    StopUpdates();
    return;
  }
  const double now = engine().time().realtimeSinceStartup;
  examining_ = true;
  // Callbacks add to incoming_, never to requests_, so the entries stay where they are.
  for (std::size_t i = 0; i < requests_.size(); ++i) {
    Request& r = requests_[i];
    if (r.finished) continue;
    // Tested before completion, so a transfer that finished after its owner was freed is dropped
    // without calling onDone.
    if (r.hasOwner && !r.owner) {
      r.finished = true;
      r.transfer.Cancel();
      continue;
    }
    // Completion is tested before the time-out, so an answer that is there by this frame counts
    // even when the limit has passed. A request added at 100.0 with a limit of 20 still waits at
    // 120.0 and times out in the first frame after that.
    if (r.transfer.isDone()) {
      const std::string& error = r.transfer.error();
      Complete(r, error.empty() ? std::nullopt : std::optional<std::string>(error));
    } else if (r.timeOut > 0 && now - r.addedAt > r.timeOut) {
      Complete(r, std::string(kTimeOutError));
    }
    if (r.onProgress) {
      try {
        r.onProgress(r.transfer.progress());
      } catch (const std::exception& e) {
        engine::Log::Exception(std::string("[HttpManager] progress callback: ") + e.what());
      } catch (...) {
        engine::Log::Exception("[HttpManager] progress callback threw");
      }
    }
  }
  examining_ = false;
  std::erase_if(requests_, [](const Request& r) { return r.finished; });
  // Appending the newcomers behind the survivors keeps the list in the order of adding. Those
  // cancelled during the pass are left behind and go with the clear.
  for (Request& r : incoming_) {
    if (!r.finished) requests_.push_back(std::move(r));
  }
  incoming_.clear();
}

}  // namespace ZynPlugin
