#pragma once
// Physics layers: every object is on one layer 0..31. The collision matrix of Physics2D says which
// layers touch; every query takes a mask of the layers it sees (bit n = layer n).

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace engine {

inline constexpr int kLayerCount = 32;

// The layers the game names. Falling balls go to layer 13, which has no name.
inline constexpr int kLayerDefault = 0;
inline constexpr int kLayerBall = 9;
inline constexpr int kLayerMesh = 10;
inline constexpr int kLayerFalling = 13;
inline constexpr int kLayerBorder = 14;
inline constexpr int kLayerNewBall = 17;

// A mask that sees every layer (the default of every query).
inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

class LayerMask {
 public:
  // The layer of a name ("Default", "Ball", "Mesh", "Border", "NewBall"); -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  // The name of a layer; empty for an unnamed layer or one outside 0..31.
  static std::string_view LayerToName(int layer);
  // The mask of the named layers. An unknown name adds nothing and logs a warning.
  static std::uint32_t GetMask(std::initializer_list<std::string_view> names);
  // The mask bit of one layer; 0 outside 0..31.
  static constexpr std::uint32_t Bit(int layer) {
    return layer >= 0 && layer < kLayerCount ? (1u << static_cast<unsigned>(layer)) : 0u;
  }
};

}  // namespace engine
