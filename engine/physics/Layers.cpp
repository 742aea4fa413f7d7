/*
 * Translates between layer names and numbers by searching one small fixed table, and builds query
 * masks from names on top of that lookup.
 */
#include "engine/physics/Layers.h"

#include <array>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {

struct NamedLayer {
  int layer;
  std::string_view name;
};

constexpr std::array<NamedLayer, 5> kNamedLayers{{
    {kLayerDefault, "Default"},
    {kLayerBall, "Ball"},
    {kLayerMesh, "Mesh"},
    {kLayerBorder, "Border"},
    {kLayerNewBall, "NewBall"},
}};

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  for (const NamedLayer& named : kNamedLayers) {
    // The match is exact, including case.
    if (named.name == name) return named.layer;
  }
  return -1;
}

std::string_view LayerMask::LayerToName(int layer) {
  for (const NamedLayer& named : kNamedLayers) {
    if (named.layer == layer) return named.name;
  }
  return {};
}

std::uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  std::uint32_t mask = 0;
  for (std::string_view name : names) {
    int layer = NameToLayer(name);
    if (layer < 0) {
      Log::Warning("LayerMask::GetMask: no layer named \"" + std::string(name) + "\"");
      continue;
    }
    // GetMask({"Ball", "Mesh"}) sets bits 9 and 10, giving 0x600; a repeated name changes nothing.
    mask |= Bit(layer);
  }
  return mask;
}

}  // namespace engine
