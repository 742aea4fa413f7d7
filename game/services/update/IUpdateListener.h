#pragma once
// What the update manager tells the game. Every call comes on the main thread, from a frame's update.

#include <string>

namespace ZynPlugin::Update {

class IUpdateListener {
 public:
  virtual ~IUpdateListener() = default;

  // The installed files are those of the service's current patch level.
  virtual void OnPassUpdate() {}
  // A newer app package exists; `info` is its notice.
  virtual void OnFindMainUpdate(const std::string& /*info*/) {}
  // Patches are to be downloaded (a new level, or files that failed the verification).
  virtual void OnFindPatchUpdate(const std::string& /*info*/, float /*size*/) {}
  // Progress 0..1 of patch currentPatch of totalPatch (1-based).
  virtual void OnPatchDownloadProgress(const std::string& /*patchName*/, float /*currentProgress*/,
                                       int /*currentPatch*/, int /*totalPatch*/) {}
  // The download sequence stopped; the patches recorded so far stay installed.
  virtual void OnPatchDownloadFail(const std::string& /*error*/) {}
  virtual void OnPatchDownloadFinish() {}
  virtual void OnVerifyStart() {}
  virtual void OnVerifyFail() {}
  virtual void OnVerifySuccess() {}
  // The check failed (transport, the service's error text, an answer that is not JSON).
  virtual void OnError(const std::string& /*error*/) {}
};

}  // namespace ZynPlugin::Update
