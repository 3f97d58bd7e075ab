#pragma once
// The settings panel, built once per run under the scene manager's persistent root, so the
// main menu and the table's Settings button open the same panel (GameManager::OpenSettingCanvas)
// and it survives scene loads: the player's picture, name and id, the sound and vibration
// switches, the language toggles, the login/logout button, the links (about, terms, rating, the
// social page, support mail), the invitation and Close. Its controller becomes
// GameManager::sCanvas and its element GameManager::settingCanvas.

namespace kp {

class GameContext;
class Settings;

class SettingsPanelBuilder {
 public:
  // Builds the panel unless the global state has one; returns the one it has.
  static Settings& Ensure(GameContext& context);
};

}  // namespace kp
