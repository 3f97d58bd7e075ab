#pragma once
// The stream of particles that flows from the player who asked for a side show to the cards of
// the player asked, while the request stands: one copy of the scene's particle every 0.1 s, each
// gliding from one end to the other in 2 s, growing and fading as it goes. It stops by itself
// when an end is cleared, and every handler that ends the request stops it.
//
// Owned by TableHandlers; its repeating call and the copies' tasks belong to the scene's
// elements, so they end with the scene.

namespace kp {

class NetworkManager;
class ViewElement;

class SideShowStream {
 public:
  explicit SideShowStream(NetworkManager& net) : net_(net) {}

  // At once, then every 0.1 s; does nothing when the stream already runs.
  void Start();
  void Stop();
  bool IsRunning() const;

 private:
  void SideEffect();
  void SideShowMove(ViewElement& copy);

  NetworkManager& net_;
};

}  // namespace kp
