/*
 * Draws the main menu as a tree of nodes under one root and ties it to a FillMainMenu controller
 * placed on that root. Helpers each make one section and leave pointers in the controller, in the
 * returned MainMenuView, or in both. Order matters: the controller comes first because all the
 * section helpers except the bottom bar's write to it. The header comes before the name selector,
 * which binds the header's Edit button, and BindEntryPoints comes last because it reads buttons
 * that earlier helpers stored in the view.
 */
#include "scenes/MainMenuSceneBuilder.h"

#include <string>
#include <utility>
#include <vector>

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "lobby/FillMainMenu.h"
#include "lobby/MenuEffects.h"
#include "lobby/OpenClosePopup.h"
#include "lobby/Sharing.h"
#include "lobby/SubmitVIPDetails.h"
#include "lobby/UpdateProfileData.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"
#include "scenes/LobbyWidgets.h"

namespace kp {

namespace {

using namespace lobby_ui;
using GameType = GetBootAmount::GameType;

// One kind of table: its texts, the centre of its card and the number of slots BuildCards makes on
// it. The type also picks the card's place in MainMenuView::kindCards, so it must not be repeated,
// or the later card would replace the earlier pointer.
struct KindCard {
  GameType type;
  const char* title;
  const char* subtitle;
  Vec2 position;
  int slots;
};

// Three kinds to a row; the private card's slots sit in its own panel.
constexpr KindCard kCards[] = {
    {GameType::Limit, "Limit", "Classic Teen Patti, the chaal capped", {-415.f, 135.f}, 6},
    {GameType::NoLimit, "No Limit", "Raise as high as your chips go", {0.f, 135.f}, 6},
    {GameType::Tournament, "Tournament", "The live dealer's table, entry 1K", {415.f, 135.f}, 3},
    {GameType::Variation_Limit, "Variations", "Muflis, jokers and AK47, capped", {-415.f, -115.f}, 6},
    {GameType::Variation_NoLimit, "Variations No Limit", "Every variation, no cap", {0.f, -115.f}, 6},
    {GameType::Private, "Private Table", "Your own table: friends join by code", {415.f, -115.f}, 0},
};

// Tied to the positions in kCards: columns 415 apart leave 415 - 400 = 15 units between cards, and
// rows 250 apart leave 20.
constexpr Vec2 kCardSize{400.f, 230.f};
// Has to stay below the slot spacing: 125 by 62 on the cards and 130 across in the private panel,
// which leaves gaps of 9, 12 and 14 units.
constexpr Vec2 kSlotSize{116.f, 50.f};
constexpr int kPrivateSlots = 5;
// Offered after the player's own name in the name selector, whose toggle count follows the size of
// this list.
const std::vector<std::string> kPresetNames = {"Raja", "Rani", "Badshah"};
// Counts only the numbered pictures; the selector adds one more choice before them.
constexpr int kStockPictures = 4;

// A slot of a boot amount: hidden until the table list names its amount; locked while the
// player cannot afford it.
GetBootAmount& SlotNode(GameContext& context, FillMainMenu& menu, ViewElement& parent, GameType type,
                        int index, Vec2 position) {
  LabelledButton b = ButtonNode(parent, "Slot" + std::to_string(index), position, kSlotSize, "",
                                kButton);
  ViewElement& slot = b.button->Owner();
  // Same size and centre as the slot, so when shown it shades the whole button.
  ViewElement& lock = Node(slot, "LockImage", {0.f, 0.f}, kSlotSize);
  AddImage(lock, "ui:panel", Color::FromBytes(10, 10, 20, 190));
  TextNode(lock, "Text", {0.f, -16.f}, {kSlotSize.x, 16.f}, "locked", 12, kMuted);
  lock.SetActive(false);
  b.label->fontSize = 22;
  // Raised 5 units to leave room for the "locked" line, which is centred at y = -16.
  b.label->Owner().SetLocalPosition({0.f, 5.f, 0.f});
  GetBootAmount& amount = slot.AddComponent<GetBootAmount>(context, type, menu);
  amount.bootAmountText = b.label;
  // The handler may hold a reference to the component because both live on the same slot element.
  OnClick(b.button, [&amount] { amount.SelectBootAmount(); });
  slot.SetActive(false);
  // Listed even while hidden, so that the controller can reach the slot. The list keeps creation
  // order, and BindEntryPoints relies on the first private entry.
  menu.BootAmountList(type).push_back(&amount);
  return amount;
}

// Makes the frame and its two texts but no slots. BuildCards later finds the "Subtitle" child by
// name, so that name must stay.
ViewElement& CardNode(ViewElement& parent, const KindCard& kind) {
  ViewElement& card = Node(parent, std::string("Card_") + GetBootAmount::TypeName(kind.type),
                           kind.position, kCardSize);
  AddImage(card, "ui:panel", kCard);
  TextNode(card, "Title", {0.f, 88.f}, {kCardSize.x - 30.f, 36.f}, kind.title, 28, kGold);
  TextNode(card, "Subtitle", {0.f, 56.f}, {kCardSize.x - 30.f, 24.f}, kind.subtitle, 16, kMuted);
  return card;
}

// Stores each card by the value of its GameType and not by its row in kCards, so the rows can be
// reordered freely. The slots register themselves with the controller through SlotNode.
void BuildCards(GameContext& context, ViewElement& root, FillMainMenu& menu, MainMenuView& view) {
  ViewElement& cards = Node(root, "TableKinds", {0.f, 0.f}, {1280.f, 720.f});
  for (const KindCard& kind : kCards) {
    ViewElement& card = CardNode(cards, kind);
    view.kindCards[static_cast<std::size_t>(kind.type)] = &card;
    // Slots run left to right, three to a row. Index 4 gives column 4 % 3 = 1 and row 4 / 3 = 1,
    // so it lands at (0, -67).
    for (int i = 0; i < kind.slots; ++i)
      SlotNode(context, menu, card, kind.type, i,
               {-125.f + 125.f * (i % 3), -5.f - 62.f * (i / 3)});
  }
  // Dereferenced unchecked, so kCards must keep its Private row.
  ViewElement& privateCard = *view.kindCards[static_cast<std::size_t>(GameType::Private)];
  privateCard.Find("Subtitle")->AddComponent<TextTyper>();
  // Gets its click only in BindEntryPoints, since the panel it opens has not been built yet.
  view.privateButton =
      ButtonNode(privateCard, "Open", {0.f, -35.f}, {220.f, 60.f}, "Play with friends", kGreen,
                 Color::White()).button;
  ViewElement& invite = Node(privateCard, "Invite", {150.f, -35.f}, {44.f, 44.f});
  AddImage(invite, "ui:invite");
  invite.AddComponent<SinMovement>();
}

// Lays out the profile bar and gives the controller its picture, labels and badge. The profile
// texts start blank, and the VIP badge and Edit button start hidden; nothing in this builder fills
// or shows them.
void BuildHeader(ViewElement& root, FillMainMenu& menu, MainMenuView& view) {
  ViewElement& bar = Node(root, "Header", {0.f, 315.f}, {1280.f, 90.f});
  AddImage(bar, "ui:panel", kBar);
  ViewElement& avatar = Node(bar, "Avatar", {-590.f, 0.f}, {72.f, 72.f});
  menu.profileImage = &AddImage(avatar, "avatar:default");
  menu.profileNameText = &TextNode(bar, "Name", {-420.f, 16.f}, {230.f, 30.f}, "", 22,
                                   Color::White(), TextAlign::MiddleLeft);
  AddImage(Node(bar, "ChipIcon", {-522.f, -18.f}, {26.f, 26.f}), "chip:stack");
  menu.profileChipsText = &TextNode(bar, "ProfileChipsText", {-445.f, -18.f}, {120.f, 28.f}, "", 22, kGold,
                                    TextAlign::MiddleLeft);
  AddImage(Node(bar, "ForceIcon", {-362.f, -18.f}, {26.f, 26.f}), "badge:force");
  menu.profileForceSideshowText = &TextNode(bar, "ProfileForceSideshowText", {-300.f, -18.f}, {100.f, 28.f},
                                            "", 22, Color::White(), TextAlign::MiddleLeft);
  ViewElement& vip = Node(bar, "VipBadge", {-232.f, 16.f}, {64.f, 28.f});
  AddImage(vip, "ui:panel", kGold);
  TextNode(vip, "Text", {0.f, 0.f}, {64.f, 28.f}, "VIP", 18, Color::Black());
  vip.SetActive(false);
  menu.vipGO = &vip;
  // BuildNameSelector binds this button through the controller's pointer, so it has to be set
  // before that helper runs.
  menu.nameChangeButton =
      ButtonNode(bar, "NameChange", {-160.f, 16.f}, {64.f, 30.f}, "Edit", kBlue, Color::White()).button;
  menu.nameChangeButton->Owner().SetActive(false);
  TextNode(bar, "Title", {40.f, 0.f}, {300.f, 50.f}, "Kesmarilo", 36, kGold);
  // A sparkle turning and pulsing on each side of the name.
  for (float x : {-95.f, 175.f}) {
    // Both sparkles sit 135 units from the title's centre at x = 40, since 40 - 135 = -95 and 40 +
    // 135 = 175. Moving the title means moving them too.
    ViewElement& spark = Node(bar, "Sparkle", {x, 2.f}, {26.f, 26.f});
    AddImage(spark, "fx:spark", kGold);
    spark.AddComponent<Rotate>(360.f, 4.f, Vec3{1.3f, 1.3f, 1.f}, 0.8f);
  }
  // A strip of sparkles drifting along the header's lower edge.
  ViewElement& strip = Node(bar, "Strip", {0.f, -43.f}, {1280.f, 6.f});
  Image& stripImage = AddImage(strip, "fx:sparkles", kGold.WithAlpha(0.5f));
  strip.AddComponent<wave>(stripImage);
  LabelledButton bonus = ButtonNode(bar, "Bonus", {330.f, 0.f}, {230.f, 56.f}, "Bonus", kGreen,
                                    Color::White());
  // The button's own label serves as the countdown text, so there is no separate timer node. The
  // button also goes to the view, from which BindEntryPoints gives it its click.
  menu.bonusTimerButton = bonus.button;
  menu.bonusTimerText = bonus.label;
  view.bonusButton = bonus.button;
  view.settingsButton = ButtonNode(bar, "Settings", {570.f, 0.f}, {130.f, 56.f}, "Settings").button;
}

// Makes six buttons 180 wide at steps of 200, leaving 20 units between neighbours. They do nothing
// until BindEntryPoints runs, so a new button needs a field in the view and a binding there as
// well.
void BuildBottomBar(ViewElement& root, MainMenuView& view) {
  ViewElement& bar = Node(root, "BottomBar", {0.f, -312.f}, {1280.f, 96.f});
  AddImage(bar, "ui:panel", kBar);
  auto button = [&bar](const char* name, float x, const char* text, Color color) {
    return ButtonNode(bar, name, {x, 0.f}, {180.f, 58.f}, text, color, Color::White()).button;
  };
  view.storeButton = button("Store", -500.f, "Store", kButton);
  view.dealsButton = button("Deals", -300.f, "Deals", kRed);
  view.freeChipsButton = button("FreeChips", -100.f, "Free Chips", kGreen);
  view.slotsButton = button("Slots", 100.f, "Slots", Color::FromBytes(125, 75, 200));
  view.shareButton = button("Share", 300.f, "Invite", kBlue);
  view.exitButton = button("Exit", 500.f, "Exit", Color::FromBytes(90, 96, 120));
  // Hangs on the root, not the bar, in the narrow gap above it: the tip spans y = -261 to -235,
  // between the bar's top at -264 and the lower cards' bottom at -230.
  Label& tip = TextNode(root, "Tip", {0.f, -248.f}, {1000.f, 26.f}, "", 17, kMuted);
  tip.Owner().AddComponent<GenerateRandomTips>();
}

// Places the button from the panel's size, so it fits popups of different sizes: on the 720 x 460
// private panel its centre is (330, 200), 10 units clear of both edges. The popup passed in must
// be the one that holds the panel.
Button* CloseButton(ViewElement& popupPanel, OpenClosePopup& popup) {
  const Vec2 size = popupPanel.Size();
  Button* close = ButtonNode(popupPanel, "Close", {size.x / 2 - 30.f, size.y / 2 - 30.f},
                             {40.f, 40.f}, "X", kRed, Color::White()).button;
  OnClick(close, [&popup] { popup.ClosePopup(); });
  return close;
}

// Relies on PopupNode naming its inner frame "Panel". The popup builders below all go through
// this, and a missing child would be a null dereference.
ViewElement& PanelOf(OpenClosePopup& popup) { return *popup.Owner().Find("Panel"); }

// Puts the private table's slots, its create and return buttons and the code field in one popup.
// Here only the Close button and the slots get a click; BindEntryPoints binds the rest from the
// view.
void BuildPrivatePanel(GameContext& context, ViewElement& root, FillMainMenu& menu,
                       MainMenuView& view) {
  OpenClosePopup& popup = PopupNode(context, root, "PrivatePanel", {720.f, 460.f}, "Private Table");
  ViewElement& panel = PanelOf(popup);
  CloseButton(panel, popup);
  TextNode(panel, "Choose", {0.f, 140.f}, {660.f, 26.f}, "Choose a boot amount, then create", 18, kMuted);
  // Five slots at steps of 130 run from x = -260 to 260, centred on the panel. A different
  // kPrivateSlots needs a different starting x.
  for (int i = 0; i < kPrivateSlots; ++i)
    SlotNode(context, menu, panel, GameType::Private, i, {-260.f + 130.f * i, 90.f});
  LabelledButton create = ButtonNode(panel, "Create", {-130.f, 15.f}, {230.f, 56.f}, "Create table",
                                     kGreen, Color::White());
  LabelledButton previous = ButtonNode(panel, "Previous", {130.f, 15.f}, {230.f, 56.f},
                                       "Last private table", kBlue, Color::White());
  TextNode(panel, "CodeText", {0.f, -60.f}, {660.f, 26.f}, "Have a code? Join your friend's table",
           18, kMuted);
  menu.privateTableIF = &InputNode(panel, "Code", {-80.f, -115.f}, {320.f, 54.f}, "Table code", 16);
  LabelledButton join = ButtonNode(panel, "Join", {175.f, -115.f}, {150.f, 54.f}, "Join", kButton);
  view.privatePanel = &popup;
  view.createPrivateButton = create.button;
  view.previousTableButton = previous.button;
  // The controller and the view point at the same field, so text set through one is seen by the
  // other.
  view.codeInput = menu.privateTableIF;
  view.joinPrivateButton = join.button;
  // The popup builders append in the order Build calls them: this panel goes in before the others,
  // and the exit popup last.
  menu.popups.push_back(&popup);
}

// The node is called "OK" whatever its text, so the Submit, Save and Collect buttons are also
// found under that name.
LabelledButton OkButton(ViewElement& panel, float y, const char* text = "OK") {
  return ButtonNode(panel, "OK", {0.f, y}, {180.f, 54.f}, text);
}

void BuildExitPopup(GameContext& context, ViewElement& root, FillMainMenu& menu, MainMenuView& view) {
  OpenClosePopup& popup = PopupNode(context, root, "ExitPopup", {480.f, 240.f}, "Leaving?");
  ViewElement& panel = PanelOf(popup);
  TextNode(panel, "Text", {0.f, 20.f}, {440.f, 30.f}, "Do you want to quit the game?", 20);
  // Only stored here; BindEntryPoints ties it to ExitGame. "Stay" needs nothing but its own popup
  // and is bound at once.
  view.exitConfirmButton =
      ButtonNode(panel, "Yes", {-100.f, -60.f}, {160.f, 54.f}, "Quit", kRed, Color::White()).button;
  Button* no = ButtonNode(panel, "No", {100.f, -60.f}, {160.f, 54.f}, "Stay").button;
  OnClick(no, [&popup] { popup.ClosePopup(); });
  menu.exitPopup = &popup;
  menu.popups.push_back(&popup);
}

void BuildBootedOutPopup(GameContext& context, ViewElement& root, FillMainMenu& menu,
                         MainMenuView& view) {
  OpenClosePopup& popup = PopupNode(context, root, "BootedOutPopup", {560.f, 260.f}, "");
  ViewElement& panel = PanelOf(popup);
  // PopupNode has already made the title label, so it is looked up and not made again. Title and
  // body are left blank for the controller, which holds both labels.
  menu.bootedOutTitle = panel.Find("Title")->GetComponent<Label>();
  menu.bootedOutBody = &TextNode(panel, "Body", {0.f, 15.f}, {500.f, 90.f}, "", 20);
  view.bootedOutOkButton = OkButton(panel, -80.f).button;
  OnClick(view.bootedOutOkButton, [&popup] { popup.ClosePopup(); });
  menu.bootedOutPopup = &popup;
  menu.popups.push_back(&popup);
}

void BuildPromotionalPopup(GameContext& context, ViewElement& root, FillMainMenu& menu) {
  OpenClosePopup& popup = PopupNode(context, root, "PromotionalPopup", {760.f, 480.f}, "");
  ViewElement& panel = PanelOf(popup);
  // The top edge is at -10 + 200 = 190, just where the Close button begins (centre 210, half
  // height 20), so the two tap areas do not overlap.
  ViewElement& picture = Node(panel, "Picture", {0.f, -10.f}, {700.f, 400.f});
  menu.promotionalImage = &AddImage(picture, "");
  menu.promotionalImage->preserveAspect = true;
  FillMainMenu* m = &menu;
  // The button component sits on the picture itself, so the whole picture takes the tap.
  OnClick(&picture.AddComponent<Button>(), [m] { m->ClickPromotionalImage(); });
  CloseButton(panel, popup);
  menu.promotionalPopup = &popup;
  menu.popups.push_back(&popup);
}

void BuildVipForm(GameContext& context, ViewElement& root, FillMainMenu& menu) {
  OpenClosePopup& popup = PopupNode(context, root, "VipDetails", {580.f, 360.f}, "VIP Details");
  ViewElement& panel = PanelOf(popup);
  CloseButton(panel, popup);
  TextNode(panel, "Text", {0.f, 100.f}, {520.f, 26.f}, "Tell us how to reach you for VIP offers", 18, kMuted);
  SubmitVIPDetails& form = popup.Owner().AddComponent<SubmitVIPDetails>(context);
  form.vipGO = &popup;
  form.number = &InputNode(panel, "Mobile", {0.f, 45.f}, {420.f, 52.f}, "Mobile number", 16);
  form.email = &InputNode(panel, "Email", {0.f, -20.f}, {420.f, 52.f}, "E-mail address", 100);
  Button* submit = OkButton(panel, -110.f, "Submit").button;
  // This click does not close the popup, unlike Save in the name selector; the form holds the
  // popup in vipGO.
  OnClick(submit, [&form] { form.SubmitVIPDetailsButton(); });
  menu.vipDetailsGO = &popup;
  menu.popups.push_back(&popup);
}

// Builds two independent choices, a name and a picture, each with its own ToggleGroup.
// UpdateProfileData receives the toggles as two lists, so the order in which they are added here
// has to agree with how it reads them.
void BuildNameSelector(GameContext& context, ViewElement& root, FillMainMenu& menu) {
  OpenClosePopup& popup = PopupNode(context, root, "NameSelector", {760.f, 480.f}, "Your name and picture");
  ViewElement& panel = PanelOf(popup);
  CloseButton(panel, popup);
  UpdateProfileData& data = popup.Owner().AddComponent<UpdateProfileData>(context, menu);
  ViewElement& names = Node(panel, "Names", {0.f, 100.f}, {700.f, 110.f});
  ToggleGroup& nameGroup = names.AddComponent<ToggleGroup>();
  // Toggle 0 is kept for a name filled in later through proText; toggles 1 to 3 show
  // kPresetNames[0] to [2]. Toggle 3 lands at x = -170 + 340 = 170 and y = 28 - 56 = -28.
  const int nameCount = 1 + static_cast<int>(kPresetNames.size());
  for (int i = 0; i < nameCount; ++i) {
    // Two to a row: the social name may be long.
    Toggle& t = ToggleNode(names, "Name" + std::to_string(i), {-170.f + 340.f * (i % 2), 28.f - 56.f * (i / 2)},
                           {330.f, 48.f}, i == 0 ? "" : kPresetNames[i - 1]);
    t.SetGroup(&nameGroup);
    data.nameToggles.push_back(&t);
  }
  data.proText = data.nameToggles.front()->Owner().Find("Label")->GetComponent<Label>();
  ViewElement& pictures = Node(panel, "Pictures", {0.f, -55.f}, {700.f, 120.f});
  ToggleGroup& pictureGroup = pictures.AddComponent<ToggleGroup>();
  // Starts at -1 for the player's initial picture, which the controller gets a pointer to; 0 to 3
  // are stock pictures loaded by number. List positions are therefore one ahead of node names:
  // picture "2" is profileToggles[3], at x = -280 + 140 * 3 = 140.
  for (int i = -1; i < kStockPictures; ++i) {
    ViewElement& choice = Node(pictures, std::to_string(i), {-280.f + 140.f * (i + 1), 0.f}, {110.f, 110.f});
    AddImage(choice, "ui:panel", kCard);
    ViewElement& face = Node(choice, "Face", {0.f, 6.f}, {80.f, 80.f});
    Image& image = AddImage(face, "avatar:default");
    if (i < 0) menu.initialProfileImage = &image;
    else context.gameManager->LoadImagesCO(image, std::to_string(i));
    Toggle& t = choice.AddComponent<Toggle>();
    ViewElement& check = Node(choice, "Check", {38.f, -38.f}, {28.f, 28.f});
    AddImage(check, "ui:check", kGreen);
    check.SetActive(false);
    // The mark starts hidden and follows the toggle from here on. Listening before the toggle
    // joins its group means a change made on joining is not missed.
    t.onValueChanged.AddListener([&check](bool on) { check.SetActive(on); });
    t.SetGroup(&pictureGroup);
    data.profileToggles.push_back(&t);
  }
  Button* save = OkButton(panel, -170.f, "Save").button;
  OnClick(save, [&data, &popup] {
    data.ChangeNameAndProfile();
    popup.ClosePopup();
  });
  menu.profileData = &data;
  // The button belongs to the header, so BuildHeader must already have stored it in the
  // controller.
  OnClick(menu.nameChangeButton, [&popup] { popup.OpenPopup(); });
  menu.popups.push_back(&popup);
}

void BuildRewardPopups(GameContext& context, ViewElement& root, FillMainMenu& menu) {
  // Makes a popup with a chips and a force amount. The labels come in as references to pointers,
  // so each call writes straight into the controller's own members, one pair for the bonus and
  // another for the video.
  auto result = [&](const char* name, const char* title, Label*& chips, Label*& force) -> OpenClosePopup& {
    OpenClosePopup& popup = PopupNode(context, root, name, {480.f, 280.f}, title);
    ViewElement& panel = PanelOf(popup);
    TextNode(panel, "ChipsCaption", {-90.f, 40.f}, {160.f, 30.f}, "Chips", 20, kMuted);
    chips = &TextNode(panel, "Chips", {90.f, 40.f}, {160.f, 30.f}, "", 24, kGold);
    TextNode(panel, "ForceCaption", {-90.f, -5.f}, {160.f, 30.f}, "Force S.Show", 20, kMuted);
    force = &TextNode(panel, "Force", {90.f, -5.f}, {160.f, 30.f}, "", 24, kGold);
    OnClick(OkButton(panel, -90.f, "Collect").button, [&popup] { popup.ClosePopup(); });
    menu.popups.push_back(&popup);
    return popup;
  };
  menu.bonusOpenGO = &result("BonusResult", "Daily Bonus", menu.rewardText, menu.forceSideShowText);
  menu.videoSeenGO = &result("VideoResult", "Video Reward", menu.videoChipsReward, menu.videoForceReward);

  OpenClosePopup& ads = PopupNode(context, root, "WatchAdsPopup", {500.f, 260.f}, "Free Chips");
  ViewElement& panel = PanelOf(ads);
  TextNode(panel, "Text", {0.f, 25.f}, {460.f, 50.f}, "Watch a short video and win free chips!", 20);
  FillMainMenu* m = &menu;
  OnClick(ButtonNode(panel, "Watch", {-100.f, -70.f}, {170.f, 54.f}, "Watch", kGreen, Color::White()).button,
          [m] { m->ShowRewardedVideo(); });
  // Even "Later" goes through the controller, where the result popups above close themselves
  // directly.
  OnClick(ButtonNode(panel, "Later", {100.f, -70.f}, {170.f, 54.f}, "Later").button,
          [m] { m->CloseWatchAdsPopup(); });
  menu.watchAdsPopup = &ads;
  menu.popups.push_back(&ads);
}

// Connects the buttons kept in the view to the controller. The handlers copy plain pointers and
// never capture the view, which is a local of Build and is gone once Build returns.
void BindEntryPoints(GameContext& context, MainMenuView& view, FillMainMenu& menu) {
  FillMainMenu* m = &menu;
  OnClick(view.shareButton, [&context] {
    // Looked up at each click and not while building; when nothing is found, the click does
    // nothing.
    if (Sharing* sharing = Sharing::Find(context)) sharing->Share();
  });
  OnClick(view.settingsButton, [m] { m->OpenSettingsPanel(); });
  OnClick(view.bonusButton, [m] { m->DailyBonus(); });
  OnClick(view.storeButton, [m] { m->PackageListing(); });
  OnClick(view.dealsButton, [m] { m->OpenDealsMenu(); });
  OnClick(view.freeChipsButton, [m] { m->OpenWatchAdsPopup(); });
  OnClick(view.slotsButton, [m] { m->OpenSlotsScene(); });
  OnClick(view.exitButton, [m] { m->OpenExitPopup(); });
  OnClick(view.exitConfirmButton, [m] { m->ExitGame(); });
  OnClick(view.joinPrivateButton, [m] { m->JoinPrivateTableButton(); });
  OpenClosePopup* privatePanel = view.privatePanel;
  OnClick(view.privateButton, [privatePanel] { privatePanel->OpenPopup(); });
  std::vector<GetBootAmount*>& privateSlots = menu.BootAmountList(GameType::Private);
  // With no private slots the two buttons below stay unbound. Bindings that do not depend on the
  // slots belong above this return.
  if (privateSlots.empty()) return;
  GetBootAmount* first = privateSlots.front();
  // Creating and rejoining both go through the first slot, whichever one was tapped last.
  OnClick(view.createPrivateButton, [first] { first->CreatePrivateTable(); });
  OnClick(view.previousTableButton, [first] { first->JoinPreviousTable(); });
  // The chosen private amount stands out from the others.
  for (GetBootAmount* slot : privateSlots)
    OnClick(slot->Owner().GetComponent<Button>(), [slot, &privateSlots] {
      // Repaints the whole list on each tap: after the third of five is tapped, it is green and
      // the other four are back to kButton. The list is held by reference, so it must live as long
      // as these buttons.
      for (GetBootAmount* other : privateSlots)
        other->Owner().GetComponent<Image>()->color = other == slot ? kGreen : kButton;
    });
}

}  // namespace

MainMenuView MainMenuSceneBuilder::Build(ViewElement& root, GameContext& context, MainMenuHooks hooks) {
  MainMenuView view;
  view.root = &root;
  AddImage(Node(root, "Backdrop", {0.f, 0.f}, {1280.f, 720.f}), "table:backdrop", kBackdrop);
  // The hooks end their journey here, moved into the controller, so they cannot be used further
  // down.
  FillMainMenu& menu = root.AddComponent<FillMainMenu>(context, std::move(hooks));
  view.menu = &menu;
  BuildHeader(root, menu, view);
  BuildCards(context, root, menu, view);
  BuildBottomBar(root, view);
  BuildPrivatePanel(context, root, menu, view);
  BuildNameSelector(context, root, menu);
  BuildVipForm(context, root, menu);
  BuildRewardPopups(context, root, menu);
  BuildPromotionalPopup(context, root, menu);
  BuildBootedOutPopup(context, root, menu, view);
  BuildExitPopup(context, root, menu, view);
  BindEntryPoints(context, view, menu);
  // The pointer stays null when there is no settings canvas, so callers must have made the panel
  // first or check for null.
  if (ViewElement* settings = context.gameManager->settingCanvas)
    view.settingsPanel = settings->GetComponent<OpenClosePopup>();
  return view;
}

}  // namespace kp
