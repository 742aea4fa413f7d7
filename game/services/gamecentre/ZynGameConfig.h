#pragma once
// Who is talking to the game centre: the identity sent with session reports, orders and redeem codes.

#include <string>

#include "game/client/json/Json.h"

namespace ZynPlugin {

class ZynGameConfig {
 public:
  virtual ~ZynGameConfig() = default;
  // The game's application id at the service: 32 upper-case hexadecimal characters (a build setting).
  virtual std::string AppID() const = 0;
  // The device identifier (NativeModule::GetDeviceID).
  virtual std::string UDID() const = 0;
  // The package type (NativeModule::GetPkgType).
  virtual std::string PkgType() const = 0;
  // The build's version code, a point, and the installed patch version ("100.0").
  virtual std::string PkgVersion() const = 0;
  // The host's device information (NativeModule::GetDeviceInfo); never null.
  virtual Data::Json::JObjectPtr DeviceInfo() const = 0;
};

// An identity made of plain values, for the start-up and the tests.
class ZynGameIdentity final : public ZynGameConfig {
 public:
  std::string appId;
  std::string udid;
  std::string pkgType;
  std::string pkgVersion;
  Data::Json::JObjectPtr deviceInfo = Data::Json::JObject::New();

  std::string AppID() const override { return appId; }
  std::string UDID() const override { return udid; }
  std::string PkgType() const override { return pkgType; }
  std::string PkgVersion() const override { return pkgVersion; }
  Data::Json::JObjectPtr DeviceInfo() const override { return deviceInfo ? deviceInfo : Data::Json::JObject::New(); }
};

}  // namespace ZynPlugin
