/*
 * Assembles the playable table: it builds the view, adds the network connection to the scene's
 * root and binds the controls to the player's moves. BuildTable hands the view's buttons and
 * effects to NetworkManager first, then starts the view with it as dispatcher, adds the bundle
 * panels and binds the clicks. StartConnection comes last, so that what arrives from the server
 * finds the controls bound and the view started. Moves go through net.actions, while opening and
 * closing panels goes through TableElements.
 */
#include "scenes/TableScene.h"

#include <cstddef>
#include <utility>

#include "backend/GameContext.h"
#include "backend/URL.h"
#include "net/NetworkManager.h"
#include "platform/scene/Button.h"
#include "platform/scene/InputField.h"
#include "platform/scene/PopupStack.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ViewElement.h"
#include "platform/socketio/SocketIo.h"
#include "scenes/BundlePanels.h"
#include "scenes/TableSceneBuilder.h"
#include "table/GetPlayersWithPosition.h"
#include "table/PlayerController.h"
#include "table/PlayerElements.h"
#include "table/TableElements.h"

namespace kp {

namespace {

void OnClick(Button* button, std::function<void()> fn) {
  // A null button is skipped, so callers may pass controls that a view does not have.
  if (button) button->onClick.AddListener(std::move(fn));
}

// The local player was dealt into the running game and has not packed: chips of theirs lie in
// the pot, and leaving or switching now gives them up.
bool StakeInPot(const TableSceneView& view, const NetworkManager& net) {
  // A missing controller or missing elements count as no stake, so switching then goes ahead
  // without a question.
  const Players& local = view.players->_players[GetPlayersWithPosition::kLocalSeat];
  const PlayerElements* seat = local.pController ? local.pController->pElements : nullptr;
  return view.tableElements->isGamePlaying && seat && seat->isActive && !net.isPack;
}

void BindActionBar(const TableSceneView& view, NetworkManager& net) {
  PlayerActions& a = net.actions;
  TableElements& t = *view.tableElements;
  OnClick(t.chaalButton, [&a] { a.Play_Chaal(); });
  OnClick(t.packButton, [&a] { a.User_Pack(); });
  OnClick(t.showButton, [&a] { a.User_Show(); });
  OnClick(t.forcesideshowButton, [&a] { a.Force_Side_show(); });
  OnClick(t.acceptSideShowButton, [&a] { a.Side_Show_Accept(); });
  OnClick(t.declineSideShowButton, [&a] { a.Side_Show_Decline(); });
  // The view is captured by value because BuildTable's own copy ends when the scene is built. The
  // stake is tested at the press, as it changes during a game.
  OnClick(t.switchButton, [view, &net, &a] {
    if (StakeInPot(view, net))
      view.tableElements->OpenSwitchCanvas();
    else
      a.SwitchTable();
  });
  Players& local = view.players->_players[GetPlayersWithPosition::kLocalSeat];
  if (ViewElement* viewCards = local.pController->pElements->viewCardButton)
    OnClick(viewCards->GetComponent<Button>(), [&a] { a.View_Cards(); });
}

void BindPanels(const TableSceneView& view, NetworkManager& net) {
  PlayerActions& a = net.actions;
  OnClick(view.leaveConfirmButton, [&a] { a.LeaveTable(); });
  OnClick(view.switchConfirmButton, [&t = *view.tableElements, &a] {
    t.CloseSwitchCanvas();
    a.SwitchTable();
  });
  OnClick(view.chatSendButton, [&a] { a.Send_Chat_Input(); });
  // The enter key sends the typed line, as the Send button does.
  if (InputField* field = view.tableElements->chatInputField)
    field->onSubmit.AddListener([&a](const std::string&) { a.Send_Chat_Input(); });
  // Buttons and labels are matched by index, up to the shorter list. The label is captured by
  // pointer, so its text is the one it has at the press.
  for (std::size_t i = 0; i < view.presetChatButtons.size() && i < view.presetChatLabels.size(); ++i)
    if (const Label* line = view.presetChatLabels[i])
      OnClick(view.presetChatButtons[i], [&a, line] { a.Send_Chat(*line); });
  for (std::size_t i = 0; i < view.variationButtons.size() && i < view.variationTypes.size(); ++i)
    OnClick(view.variationButtons[i], [&a, type = view.variationTypes[i]] { a.Select_Variations(type); });
  for (std::size_t i = 0; i < view.localGiftButtons.size() && i < view.localGiftNames.size(); ++i)
    OnClick(view.localGiftButtons[i], [&a, name = view.localGiftNames[i]] { a.SendLocalGiftItems(name); });
  for (std::size_t i = 0; i < view.nonLocalGiftButtons.size(); ++i)
    OnClick(view.nonLocalGiftButtons[i], [&a, i] { a.SendNonLocalGiftItems(static_cast<int>(i)); });
  OnClick(view.liveButton, [&net] { net.OpenLiveUrl(); });
}

void BuildTable(Scene& scene, GameContext& context, const TableScene::Options& options) {
  ViewElement& root = scene.Root();
  const TableSceneView view = TableSceneBuilder::Build(root, context);
  // The socket factory is called once per built scene, so makeSocket must hold a function; onBuilt
  // may be left empty.
  NetworkManager& net = root.AddComponent<NetworkManager>(context, options.makeSocket());
  net.liveButton = view.liveButton ? &view.liveButton->Owner() : nullptr;
  net.sideshowEffect = view.sideshowEffect;
  net.forcesideshowEffect = view.forcesideshowEffect;
  net.bundles = options.bundles;
  net.actions.localButtons = view.localButtons;
  net.actions.nonLocalButtons = view.nonLocalButtons;
  // Needs the NetworkManager made above, which the seats receive as their dispatcher.
  TableSceneBuilder::Start(view, &net);
  BundlePanels::Add(view, context, options.bundles, options.downloadEmojisAtStart);
  BindActionBar(view, net);
  BindPanels(view, net);
  // The back key asks to leave, as the Leave button does.
  scene.SetBackAction([&t = *view.tableElements] { t.OpenLeaveCanvas(); });
  if (options.onBuilt) options.onBuilt(view, net);
  net.StartConnection(*view.tableElements, *view.players);
}

}  // namespace

void TableScene::Register(SceneManager& scenes, GameContext& context, Options options) {
  // Falls back to the fixed name when the context has no URL table.
  const std::string name = context.url ? context.url->TABLE_SCENE : "TableScene";
  // A popup closed by the back key sounds as one closed by its own button.
  scenes.Popups().SetCloser([&context](ViewElement& popup) {
    context.PlaySound("close-popup");
    PopupStack::ClosePopup(popup);
  });
  scenes.Register(name, [&context, options = std::move(options)](Scene& scene) {
    BuildTable(scene, context, options);
  });
}

NetworkManager* TableScene::FindNetworkManager(SceneManager& scenes) {
  // Null when no scene is active or its root has no NetworkManager, so callers must test the
  // result.
  Scene* scene = scenes.ActiveScene();
  return scene ? scene->Root().GetComponent<NetworkManager>() : nullptr;
}

}  // namespace kp
