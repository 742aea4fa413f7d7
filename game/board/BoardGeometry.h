#pragma once
// Small exact shape tests shared by the flight and the aim line, so both decide contacts alike.

#include <optional>

#include "engine/core/Math.h"

// Distance from p to the axis-aligned box (0 inside it).
float DistanceToBox(engine::Vec2 p, engine::Rect box);

// How far a circle of that radius moves from `from` along the unit direction before it first touches
// the box; 0 when it touches at the start; nullopt when it passes the box by.
std::optional<float> SweepCircleToBox(engine::Vec2 from, engine::Vec2 unitDir, float radius, engine::Rect box);
