#pragma once
// Fixed identifiers of the game, and the build settings read from the resource
// "config/BuildSettings.json" (assets/config/ in the source tree).

#include <string>
#include <string_view>

namespace GameClient {

class Defines {
 public:
  static constexpr std::string_view CONFIG_FILE_NAME = "Config.json";
  static constexpr std::string_view DEVICE_ID = "DeviceID";
  // The protected-preferences key of the device identifier.
  static constexpr std::string_view SettingUDID = "UDID";
  static constexpr std::string_view LogoutEvent = "User.Logout";
  static constexpr std::string_view ShareAssetsImage = "AssetImage";
  static constexpr std::string_view ShareMacketUrl = "MarketURL";
  static constexpr std::string_view SHARE_INFO = "Fizz Blast is a classic free bubble game!";

  // Build settings, read on each call; "" (and an error logged) when the settings resource is missing or
  // lacks the entry.
  // The game's application id at the game-centre service: 32 upper-case hexadecimal characters.
  static std::string ZYN_GAME_CENTER_APPID();
  // The default share link.
  static std::string ZYN_GAME_SHARE_URL();
  static std::string TERMS_URL();
  static std::string PRIBACY_URL();

  // Any entry of the build settings, by name.
  static std::string BuildSetting(std::string_view name);
};

}  // namespace GameClient
