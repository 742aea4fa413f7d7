#pragma once
// The desktop host's settings file, "host.json" in the data directory: what a phone's host would
// build in (the channel's switches, the account and analytics ids). Its "Config" part is the native
// configuration the game receives with the "init" answer.
//
//   {
//     "TypeName": "desktop",   the pay type reported with orders
//     "UseLumo": false,        the game runs its own account login (the account service, KitePassLogin)
//     "LumoAppID": "",         the account service's application id
//     "CanAutoLogin": false,
//     "SupportPay": false,     billing is offered
//     "SupportQuit": true,     the host confirms quitting
//     "SupportReview": false,  the host can ask for a store review
//     "TallyAppID": "",        the analytics application id ("getTallyAppID")
//     "AdFillRate": 1,         the chance that one load of a video or interstitial fills, 0..1
//     "AdLoadSeconds": 2       seconds one load takes; the first starts with initAds, the next when
//                              a full-window ad closes (0..600)
//   }

#include <filesystem>
#include <string>

#include "game/client/json/Json.h"

namespace host {

struct HostSettings {
  static constexpr const char* kFileName = "host.json";

  std::string TypeName = "desktop";
  bool UseLumo = false;
  std::string LumoAppID;
  bool CanAutoLogin = false;
  bool SupportPay = false;
  bool SupportQuit = true;
  bool SupportReview = false;
  std::string TallyAppID;
  double AdFillRate = 1.0;
  double AdLoadSeconds = 2.0;

  // The settings of `file`:
  // - missing: the defaults, written there (atomically) with every key, for the player to edit;
  // - not readable, not JSON, cut short, not an object, or larger than 64 KiB: the defaults, one warning,
  //   and the file is left as it is;
  // - a key of the wrong kind, or a number outside its range: that key's default, one warning naming
  //   every such key; missing keys take their defaults quietly; unknown keys are ignored.
  static HostSettings Load(const std::filesystem::path& file);

  // The whole file's content.
  ZynPlugin::Data::Json::JObjectPtr ToJson() const;
  // The native configuration: every key but "TallyAppID" and the ad network's.
  ZynPlugin::Data::Json::JObjectPtr ToNativeConfig() const;
};

}  // namespace host
