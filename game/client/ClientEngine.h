#pragma once
// The engine whose platform the client's static services use (CacheFile, SecurePrefs, the resource
// loaders, the clock of timestamps).
//
// The game's design reaches storage, preferences and resources through static calls, before the
// client exists (the boot reads the stored language first). Binding is counted: the boot object and
// the client each hold one binding for as long as they live, so a service never reaches an engine
// that has been torn down.

#include <cstdint>

namespace engine {
class Clock;
class Engine;
class Platform;
}  // namespace engine

namespace GameClient {

class ClientEngine {
 public:
  // Adds a binding to `engine`. Binding a different engine while one is bound replaces it (logged).
  static void Bind(engine::Engine& engine);
  // Drops one binding of `engine`; the last one unbinds. Ignored for an engine that is not bound.
  static void Unbind(engine::Engine& engine);

  // The bound engine, or nullptr.
  static engine::Engine* Get();
  // The platform system of the bound engine, or nullptr (no engine bound, or one without it).
  static engine::Platform* Platform();
  // The bound engine's clock; the system clock when nothing is bound.
  static const engine::Clock& Clock();

  // Holds one binding for a scope (tests, tools).
  class Scope {
   public:
    explicit Scope(engine::Engine& engine) : engine_(engine) { Bind(engine_); }
    ~Scope() { Unbind(engine_); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    engine::Engine& engine_;
  };
};

}  // namespace GameClient
