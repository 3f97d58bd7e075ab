#pragma once

#include <string>
#include <vector>

namespace kp {

class Button;
class Cards;
class GameContext;
class GetButtonList;
class GetPlayersWithPosition;
class Label;
class NetworkManager;
class TableDisplayOptions;
class TableElements;
class ViewElement;

// What the table scene's tree holds that its connection binds to: the seats, the table
// controls, and the controls and templates of the player's moves. Plain pointers into the tree
// that TableSceneBuilder::Build made; valid as long as that tree.
struct TableSceneView {
    ViewElement* root = nullptr;
    GetPlayersWithPosition* players = nullptr;
    TableElements* tableElements = nullptr;
    Cards* cards = nullptr;
    TableDisplayOptions* displayOptions = nullptr;
    ViewElement* optionsPanel = nullptr;  // the display options, where the app has no settings panel

    // Moves not carried by TableElements or a seat (the seat's own: viewCardButton, giftButton).
    Button* leaveButton = nullptr;         // opens the leave panel
    Button* leaveConfirmButton = nullptr;  // "LeaveTable" inside it
    Button* leaveCancelButton = nullptr;
    Button* switchConfirmButton = nullptr;  // "SwitchTable" inside the switch panel
    Button* chatButton = nullptr;          // opens the chat panel
    Button* chatSendButton = nullptr;      // "Send_Chat_Input"
    Button* chatCloseButton = nullptr;
    std::vector<Button*> presetChatButtons;  // "Send_Chat" with the label below
    std::vector<Label*> presetChatLabels;
    std::vector<Button*> variationButtons;   // "Select_Variations" with the type below
    std::vector<std::string> variationTypes;
    Button* settingsButton = nullptr;
    Button* storeButton = nullptr;
    Button* infoButton = nullptr;
    Button* infoCloseButton = nullptr;
    Button* shareCodeButton = nullptr;
    Button* emojiCloseButton = nullptr;
    Button* giftCloseButton = nullptr;
    std::vector<Button*> localGiftButtons;     // "SendLocalGiftItems" with localGiftNames
    std::vector<std::string> localGiftNames;
    std::vector<Button*> nonLocalGiftButtons;  // "SendNonLocalGiftItems" with the index
    GetButtonList* localButtons = nullptr;
    GetButtonList* nonLocalButtons = nullptr;
    Button* liveButton = nullptr;              // hidden until an "OLC" table
    ViewElement* sideshowEffect = nullptr;       // template of one side-show particle (hidden)
    ViewElement* forcesideshowEffect = nullptr;  // the force-side-show effect
};

// Builds the table scene's view tree for a 1280 x 720 screen (canvas units, y up, origin at the
// centre): the oval table in the middle with the pot, the local player's seat 2 at the bottom
// centre and seats 3, 4, 0, 1 around it clockwise, the action bars along the bottom, the panels
// over everything. The seats and controls it adds are components of that tree and die with it.
// Buttons that only open or close something of the table (gift button of a seat, raise and
// lower, leave / chat / info / emoji / gift panels, settings, store, share code) are bound here;
// the player's moves are the connection's to bind.
//
// Looks, for the renderer: every picture is an Image whose sprite names what to draw, in these
// families (colours sit on the Image or Label itself):
//   "card:<suit>-<rank>" a card face ("card:heart-ace"), "card:back" the back. A card is face
//       down until turned: draw the back while its Euler y is within 90 degrees of 0 (mod 360),
//       whatever face its sprite names, and the face once it is turned further;
//   "table:backdrop|rail|felt", "chip:stack", "avatar:default",
//   "badge:dealer|seen|pack|force|joker|glow|win|winner|accept|decline|show|sideshow",
//   "ui:panel|button|toggle|check|ring|dot|bar|input|bubble|gift|spinner|invite|invite_hi|download",
//   "fx:sparkles|spark|force|gift_<kind>", "gift:<kind>", "emoji:<n>".
// A closed panel (Animator flag "isopen" false) is hidden. Every slider's bar is an Image whose
// fill amount follows the slider (the turn ring radially, the countdowns horizontally).
class TableSceneBuilder {
public:
    static TableSceneView Build(ViewElement& root, GameContext& context);

    // What the scene does when it starts, in order: every seat links the table controls and
    // the dispatcher, hides its chat bubble and paints its timer; every seat goes to its
    // empty state (NotSitting(true)); the seat array hides the panels; the table controls
    // start (TableElements::Start).
    static void Start(const TableSceneView& view, NetworkManager* dispatcher);
};

}  // namespace kp
