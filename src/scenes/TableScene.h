#pragma once
// The table scene, registered as "TableScene": its view tree (TableSceneBuilder), the table
// connection (NetworkManager, a component of the scene's root, owning a fresh Socket.IO client
// pumped once per frame), and every control bound to its move. Everything it makes belongs to
// the scene and ends when another scene is loaded.
//
// The platform's pause and resume reach the table through the NetworkManager on the root of
// the active table scene (FindNetworkManager).

#include <functional>
#include <memory>

namespace kp {

class BundleCache;
class GameContext;
class NetworkManager;
class SceneManager;
class SocketIo;
struct TableSceneView;

class TableScene {
 public:
  using SocketFactory = std::function<std::unique_ptr<SocketIo>()>;
  // Runs once the scene is up, before the connection starts (the autoplay and tests hook in).
  using OnBuilt = std::function<void(const TableSceneView&, NetworkManager&)>;

  struct Options {
    SocketFactory makeSocket;
    BundleCache* bundles = nullptr;
    // The emojis not yet downloaded download when the table starts (else at their panel's press).
    bool downloadEmojisAtStart = false;
    OnBuilt onBuilt;
  };

  // The context and what the options refer to must outlive the scene manager.
  static void Register(SceneManager& scenes, GameContext& context, Options options);

  // The table connection of the active scene, when it is the table scene.
  static NetworkManager* FindNetworkManager(SceneManager& scenes);
};

}  // namespace kp
