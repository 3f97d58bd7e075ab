#pragma once
// The device: its unique identifier, network reachability, the persistent data folder, frame
// rate and screen sleep, quitting. Owned by the Services bundle.

#include <filesystem>
#include <string>

namespace kp {

enum class Reachability { NotReachable, ViaCarrier, ViaLocalArea };

class Device {
 public:
  virtual ~Device() = default;
  virtual std::string UniqueId() const = 0;
  virtual Reachability NetworkReachability() const = 0;
  virtual std::filesystem::path PersistentDataPath() const = 0;
  virtual void SetTargetFrameRate(int framesPerSecond) = 0;
  virtual int TargetFrameRate() const = 0;
  virtual void SetScreenNeverSleeps(bool neverSleeps) = 0;
  virtual void Quit() = 0;
  virtual bool QuitRequested() const = 0;
};

}  // namespace kp
