/*
 * Polls the game once per rendered frame and reports what the window shows, as lines on stdout and
 * as PNG files. Look() drives it: it first serves a pending scene picture, then, only while the
 * session has a view, the table screenshot and the turn line. The state kept between frames turns
 * lasting conditions into single reports. SceneLoaded() and PrintSceneButtons() are entered from
 * outside and need no table view.
 */
#include "app/TableWatch.h"

#include <cmath>
#include <cstdio>

#include <spdlog/spdlog.h>

#include "app/TableSession.h"
#include "platform/core/Engine.h"
#include "platform/scene/Button.h"
#include "platform/scene/ViewElement.h"
#include "scenes/TableSceneBuilder.h"
#include "table/GetPlayersWithPosition.h"
#include "table/PlayerController.h"
#include "table/PlayerElements.h"
#include "table/TableElements.h"

namespace kp {

namespace {

bool Shown(const ViewElement* element) { return element && element->ActiveInHierarchy(); }

}  // namespace

TableWatch::TableWatch(Engine& engine, TableSession& session, Window window,
                       std::filesystem::path screenshot, bool printTurns)
    : engine_(engine),
      session_(session),
      window_(std::move(window)),
      screenshot_(std::move(screenshot)),
      printTurns_(printTurns) {
  // After the frame is drawn, so the screenshot holds what the frame showed.
  update_ = engine.Add(Engine::Phase::Render, [this] { Look(); });
}

void TableWatch::SceneLoaded(const std::string& name) {
  if (sceneFolder_.empty()) return;
  // Only one scene can be pending: a second load within the two seconds replaces both name and
  // deadline, so the earlier scene gets no picture.
  sceneToShoot_ = name;
  sceneShotAt_ = engine_.UnscaledTime() + 2.0;
}

void TableWatch::Look() {
  if (!sceneToShoot_.empty() && engine_.UnscaledTime() >= sceneShotAt_) {
    // The exchange empties the name before saving, so a failed save is not tried again on the next
    // frame.
    const std::filesystem::path path = sceneFolder_ / (std::exchange(sceneToShoot_, "") + ".png");
    if (window_.saveScreenshot(path)) std::printf("screenshot %s\n", path.c_str());
  }
  if (!session_.View()) return;
  if (!screenshot_.empty()) {
    // Latched at the first frame that shows the cards; -1 means not seen yet. Seen at 12.0, the
    // picture is taken on the first frame at 13.0 or later.
    if (dealtAt_ < 0 && LocalSeatDealt()) dealtAt_ = engine_.Time();
    if (dealtAt_ >= 0 && engine_.Time() - dealtAt_ >= kSettle) TakeScreenshot();
  }
  if (!printTurns_) return;
  const bool turn = LocalTurn();
  // Only the change from false to true prints, so a turn lasting many frames gives one line.
  if (turn && !inTurn_) PrintPackButton();
  inTurn_ = turn;
}

bool TableWatch::LocalSeatDealt() const {
  const PlayerElements& me =
      *session_.View()->players->_players[GetPlayersWithPosition::kLocalSeat].pController->pElements;
  return Shown(me.playerPanelGO) && Shown(me.cardsGO);
}

bool TableWatch::LocalTurn() const {
  const TableElements& t = *session_.View()->tableElements;
  return Shown(t.chaalMenuGO) && t.packButton && t.packButton->CanClick();
}

void TableWatch::TakeScreenshot() {
  // Emptying screenshot_ first makes this a single attempt: Look() skips the whole block
  // afterwards, even when saving fails.
  const std::filesystem::path path = std::exchange(screenshot_, {});
  if (!window_.saveScreenshot(path)) {
    spdlog::error("could not save the screenshot {}", path.string());
    return;
  }
  std::printf("screenshot %s\n", path.c_str());
  // Stdout into a pipe is block-buffered, so a waiting reader would not see the line without the
  // flush.
  std::fflush(stdout);
}

void TableWatch::PrintSceneButtons(ViewElement& root) {
  if (!printTurns_) return;
  for (const char* name : {"EnglishButton", "HindiButton", "GuestButton", "FacebookButton"}) {
    ViewElement* button = root.FindDeep(name);
    if (!button) continue;
    const Vec2 at = window_.centreInWindow(*button);
    std::printf("button %s at %ld %ld\n", name, std::lround(at.x), std::lround(at.y));
  }
  std::fflush(stdout);
}

void TableWatch::PrintPackButton() {
  // Needs LocalTurn() to have been true in this frame: that is what checked packButton for null.
  const Vec2 at = window_.centreInWindow(session_.View()->tableElements->packButton->Owner());
  std::printf("pack button at %ld %ld\n", std::lround(at.x), std::lround(at.y));
  std::fflush(stdout);
}

}  // namespace kp
