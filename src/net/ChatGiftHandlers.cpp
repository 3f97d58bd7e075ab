/*
 * Shows chat lines and gifts on the seats of the players concerned. For a gift, the sender's and
 * receiver's seats are first stored as references in the network manager; then either an emoji
 * picture is loaded from a bundle and shown at the sender, or a copy of a gift template flies
 * between the two seats. What is shown hangs under the network manager's element and is destroyed
 * by the last step of its own tween sequence.
 */
#include "net/ChatGiftHandlers.h"

#include <spdlog/spdlog.h>

#include <stdexcept>

#include "backend/GameContext.h"
#include "backend/URL.h"
#include "net/NetworkManager.h"
#include "platform/bundle/BundleCache.h"
#include "platform/scene/Image.h"
#include "platform/scene/InputField.h"
#include "platform/scene/ViewElement.h"
#include "platform/store/SettingsStore.h"
#include "platform/tween/Tweens.h"
#include "table/GetPlayersWithPosition.h"
#include "table/InstantiateGiftsAnimation.h"
#include "table/PlayerController.h"
#include "table/PlayerElements.h"
#include "table/TableElements.h"
#include "table/TableEvent.h"
#include "table/WireText.h"

namespace kp {

// One push may carry several lines, and each goes to the seat of its writer. For the local player
// the chat window closes and the input is emptied only here, when the own line comes back, so a
// failed answer leaves the typed text in place.
void ChatGiftHandlers::SendMessage(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  TableElements& te = Table();
  for (std::size_t i = 0; i < event.EntryCount(); ++i) {
    const TableResponseDataResponse& entry = event.Entry(i);
    ForEachSeatOf(entry.playerId, [&](PlayerController&, PlayerElements& seat, std::size_t) {
      seat.DisplayChatHead(entry.messages);
      if (!seat.isLocalPlayer) return;
      te.CloseChatCanvas();
      if (te.chatInputField) te.chatInputField->SetText("");
    });
  }
}

void ChatGiftHandlers::SendItems(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  // Has to run first: both branches below read the seats it stores.
  FindGiftSeats(event);
  const TableResponseDataResponse& gift = event.Entry(0);
  // The type decides how itemNumber is read: for "local" it is the name of a bundle, otherwise a
  // decimal index into the table's gift list.
  if (gift.type == "local") {
    DownloadAssetBundle(gift.itemNumber);
    return;
  }
  FlyGift(WireInt64(gift.itemNumber, "itemNumber"));
}

// Stores references, not pointers, because the seats are used again after a load or in a later
// step and may be gone by then. Only the sender's own client closes its gift and emoji popups.
void ChatGiftHandlers::FindGiftSeats(const TableEvent& event) {
  const TableResponseDataResponse& gift = event.Entry(0);
  TableElements& te = Table();
  ForEachSeatOf(gift.firstPerson, [&](PlayerController&, PlayerElements& seat, std::size_t) {
    net.firstGiftPos = seat.Owner().Ref();
    if (!seat.isLocalPlayer) return;
    te.CloseGiftPopup();
    te.CloseEmojiPopup();
  });
  ForEachSeatOf(gift.secondPerson, [&](PlayerController&, PlayerElements& seat, std::size_t) {
    net.secGiftPos = seat.Owner().Ref();
    seat.DisableAndEnableGiftIcon();
  });
}

void ChatGiftHandlers::FlyGift(std::int64_t itemNumber) {
  const std::vector<ViewElement*>& gifts = Table().nonLocalGiftItems;
  // With five gifts the indexes 0 to 4 pass. The sign is tested before the cast, which would turn
  // a negative number into a huge one. An empty slot in the list is refused as well.
  if (itemNumber < 0 || static_cast<std::size_t>(itemNumber) >= gifts.size() ||
      !gifts[static_cast<std::size_t>(itemNumber)])
    throw std::out_of_range("itemNumber " + std::to_string(itemNumber) +
                            " is not in the gift list");
  ViewElement* from = net.firstGiftPos.Get();
  ViewElement* to = net.secGiftPos.Get();
  // A missing seat is no error, unlike a bad index: the gift is just not shown.
  if (!from || !to) return;
  const ViewElement& giftTemplate = *gifts[static_cast<std::size_t>(itemNumber)];
  ViewElement& gift = ViewElement::Instantiate(giftTemplate, net.Owner());
  gift.SetTag("items_emojis");
  gift.SetActive(true);
  gift.SetPosition(from->Position());
  gift.SetLocalScale(0.f);
  // Read from the template, not from the copy, because the copy is destroyed on landing while the
  // template stays for the next gift.
  const InstantiateGiftsAnimation* arrival = giftTemplate.GetComponent<InstantiateGiftsAnimation>();
  ViewElement* animation = arrival ? arrival->giftAnimation : nullptr;
  // The arrival animation may sit inside the template; it belongs where the gift lands.
  if (animation && animation->Parent() == &giftTemplate)
    if (ViewElement* inFlight = gift.Find(animation->Name())) inFlight->SetActive(false);
  ViewElement& layer = net.Owner();
  // Grows for 0.3 s, flies for 1 s and lands after 1.3 s. The target is the seat's position at
  // this moment; a seat that moves later is not followed.
  Tweens::NewSequence(gift)
      .Append(Tweens::Scale(gift, 1.f, 0.3f).SetEase(Ease::OutSine))
      .Append(Tweens::Move(gift, to->Position(), 1.f))
      .AppendCallback([&gift, animation, &layer] {
        // On landing, a copy of the arrival animation appears where the gift is, stays for 4 s,
        // shrinks for 0.3 s and destroys itself.
        if (animation) {
          ViewElement& shown = ViewElement::Instantiate(*animation, layer);
          shown.SetTag("items_emojis");
          shown.SetActive(true);
          shown.SetPosition(gift.Position());
          Tweens::NewSequence(shown)
              .AppendInterval(4.f)
              .Append(Tweens::Scale(shown, 0.f, 0.3f).SetEase(Ease::OutSine))
              .AppendCallback([&shown] { shown.Destroy(); });
        }
        // Comes last, because the animation above takes its position from the gift.
        gift.Destroy();
      });
}

void ChatGiftHandlers::DownloadAssetBundle(const std::string& url) {
  GameContext& context = Context();
  // The settings hold a key named after each downloaded bundle; without it the emoji is skipped.
  if (!context.settings.HasKey(url)) return;
  // The name comes from a push and is appended to the folder's address below, so one that
  // IsSafeName rejects is logged and dropped before that.
  if (!AssetBundle::IsSafeName(url)) {
    spdlog::warn("emoji bundle name refused: {}", url);
    return;
  }
  BundleCache* cache = net.bundles;
  if (!cache || !context.url) return;
  DebugPrint("Download Started");
  const std::string address = context.url->BundleFolderURL() + url;
  // The load may end after the table is gone or without a bundle, so the callback tests both
  // before it uses this.
  net.www = cache->Load(address, 1, {},
                        [this, alive = net.Owner().Ref()](std::shared_ptr<const AssetBundle> bundle,
                                                          const std::string&) {
    if (!alive || !bundle) return;
    DebugPrint("Download Finished");
    DebugPrint("Download Name " + bundle->MainName());
    ShowEmoji(bundle->Main(), bundle->MainName());
  });
}

void ChatGiftHandlers::ShowEmoji(std::shared_ptr<const Picture> picture, const std::string& name) {
  // Looked up again here, since the sender's seat may have gone while the bundle was loading.
  ViewElement* from = net.firstGiftPos.Get();
  if (!from) return;
  ViewElement& emoji = net.Owner().CreateChild("emoji " + name);
  emoji.SetTag("items_emojis");
  // The image shares ownership of the picture, so it stays valid once the bundle is released.
  emoji.AddComponent<Image>().picture = std::move(picture);
  emoji.SetPosition(from->Position());
  emoji.SetLocalScale(0.f);
  // Visible for 6.4 s in all: 0.3 s growing, 6 s at full size and 0.1 s shrinking, after which the
  // element removes itself.
  Tweens::NewSequence(emoji)
      .Append(Tweens::Scale(emoji, 1.f, 0.3f).SetEase(Ease::OutSine))
      .AppendInterval(6.f)
      .Append(Tweens::Scale(emoji, 0.f, 0.1f))
      .AppendCallback([&emoji] { emoji.Destroy(); });
}

}  // namespace kp
