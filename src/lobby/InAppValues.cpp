/*
 * Takes chip packages and deals from the server's listing through the store's purchase to the
 * crediting by the server. A buy button starts the store's purchase, the store calls
 * ProcessPurchase, and that writes a journal entry and sends it; the two callbacks of Send then
 * settle the entry or leave it for ResendPending. The receipt identifies a purchase throughout:
 * sending_ holds those awaiting an answer and refused_ those the server turned down, and
 * ResendPending skips both. A callback on each frame keeps the prices current and decides when to
 * resend. The popups hang under the persistent root, so they outlast a change of scene.
 */
#include "lobby/InAppValues.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/LoadingCanvas.h"
#include "backend/URL.h"
#include "format/NumberFormat.h"
#include "format/WholeNumber.h"
#include "lobby/ViewParts.h"
#include "platform/core/Engine.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/Label.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/Services.h"
#include "wire/DealsData.h"
#include "wire/StoreData.h"
#include "wire/TableResponseData.h"

namespace kp {

namespace {

using namespace ViewParts;

constexpr const char* kSomethingWrong = "Oh Snap! Something went wrong :(";
// This and the next are compared with the answer's responseMessage. The first lets the journal
// entry go although the answer is no success; the second keeps the entry open to another try.
constexpr const char* kAlreadyCredited = "alreadyCredited";
constexpr const char* kSessionEnded = "session";

// Throws instead of falling back to a default, so that a broken amount is never shown or stored as
// 0. The message names the field and quotes the text, as in: chips "abc" is not a number.
std::int64_t RequireNumber(const std::string& text, const char* what) {
  const auto n = WholeNumber(text);
  if (!n) throw std::runtime_error(std::string(what) + " \"" + text + "\" is not a number");
  return *n;
}

void Show(Label* label, std::string text) {
  if (label) label->text = std::move(text);
}

// The name is used for a log message written after the crediting, so a receipt that cannot be
// parsed gives an empty name instead of an exception.
std::string StoreOf(const std::string& receipt) {
  try {
    return StoreData::CreateFromJSON(receipt).Store;
  } catch (const std::exception&) {
    return "";
  }
}

// A label of the active scene, found by its element's name.
Label* SceneLabel(SceneManager& scenes, std::string_view name) {
  // A missing scene, element or label all come out as null, which Show accepts, so callers need no
  // checks of their own.
  Scene* scene = scenes.ActiveScene();
  ViewElement* element = scene ? scene->Root().FindDeep(name) : nullptr;
  return element ? element->GetComponent<Label>() : nullptr;
}

}  // namespace

void InAppBuyer::DisplayOffers(const std::string& num) {
  const auto n = WholeNumber(num);
  if (!n) return;
  // The range check also guards the index below: "2" shows offerGO[2], while "3" or "-1" hides all
  // three badges. Text that is no number has already returned and changes nothing.
  if (*n > 2 || *n < 0) {
    for (ViewElement* badge : offerGO)
      if (badge) badge->SetActive(false);
    return;
  }
  if (ViewElement* badge = offerGO[static_cast<std::size_t>(*n)]) badge->SetActive(true);
}

InAppValues::InAppValues(GameContext& context, std::filesystem::path journalFolder)
    : context_(context), journal_(std::move(journalFolder)) {
  ViewElement& overlay = context_.scenes.PersistentRoot().CreateChild("InAppCanvas");
  overlay_ = overlay.Ref();
  BuildPopups(overlay);
  // Slots stay hidden until FillPackages has an item for them, so an unfilled slot never shows an
  // empty offer.
  for (InAppBuyer& slot : inAppObjects) slot.element->SetActive(false);
  context_.gameManager->inAppValuesCanvas = this;
  everyFrame_ = context_.engine.AddUpdate([this] {
    RefreshPrices();
    // Two things trigger a resend: the time set by the last one has come, or the player has
    // changed since. With nobody logged in ResendPending returns before it moves nextResend_, so
    // entering it on many frames in a row is expected and costs little.
    if (context_.engine.UnscaledTime() >= nextResend_ ||
        context_.gameManager->localPlayerID != resentFor_)
      ResendPending();
  });
}

InAppValues::~InAppValues() {
  // The callback captures this and uses the members, so it is released before anything else is
  // taken apart.
  everyFrame_.Reset();
  // Replaces this object as the store's listener with null, since the store service outlives it.
  context_.services.purchases->Initialize({}, nullptr);
  // Cleared only while it still points here; a successor that has already registered itself keeps
  // its place.
  if (context_.gameManager && context_.gameManager->inAppValuesCanvas == this)
    context_.gameManager->inAppValuesCanvas = nullptr;
  // The scene manager may have ended first, and its persistent root with it.
  if (ViewElement* overlay = overlay_.Get()) overlay->Destroy();
}

void InAppValues::Start() {
  // A store connection that exists before the store object is a fault of the platform's.
  if (context_.services.purchases->IsInitialized())
    context_.services.alert->Show("Oh Snap!", "Something is wrong with In-App purchases.",
                                  AlertButton{"OK", {}});
  else
    InitializePurchasing();
  // Runs whichever branch was taken: entries left in the journal need the server and a login, not
  // a working store connection.
  ResendPending();
}

// ---------------------------------------------------------------- listings

void InAppValues::PackageListing() {
  SetLoading(true);
  URL& url = *context_.url;
  // The loading display stays up until FillPackages lowers it, which it does on each of its ways
  // out.
  url.Get(url.PACKAGE_LISTING, "", [this](const std::string& json) { FillPackages(json); });
}

// Every amount is read before any slot changes: a listing with an amount that is not a number
// fills nothing and says so.
void InAppValues::FillPackages(const std::string& json) {
  const DealsData listing = DealsData::CreateFromJSON(json);
  if (!listing.IsSuccess()) return SetLoading(false);
  std::vector<std::int64_t> chips;
  try {
    for (const DealsDataResponse& item : listing.response) chips.push_back(RequireNumber(item.chips, "chips"));
  } catch (const std::exception& e) {
    SetLoading(false);
    context_.url->DebugPrint(std::string("packageListing not shown: ") + e.what());
    context_.gameManager->ShowToast(kSomethingWrong, true);
    return;
  }
  // The size check keeps i inside inAppObjects. The chips list was filled from the same listing in
  // the same order, so chips[i] belongs to item i.
  if (listing.response.size() <= inAppObjects.size())
    for (std::size_t i = 0; i < listing.response.size(); ++i) {
      const DealsDataResponse& item = listing.response[i];
      InAppBuyer& slot = inAppObjects[i];
      // Despite its name this holds the product id that the slot's buy button hands to BuyInApp;
      // while it is empty a tap on the button does nothing.
      slot.packageName = item.productid_android;
      Show(slot.chipsText, NumberFormat::FormatNumberOnTable(chips[i]));
      Show(slot.discountText, item.discount);
      slot.DisplayOffers(item.promoType);
      slot.element->SetActive(true);
    }
  Open(inAppGO);
  SetLoading(false);
}

void InAppValues::DealsListing() {
  SetLoading(true);
  URL& url = *context_.url;
  RestRequestOptions options;
  options.onFailure = RestFailure::Toast;
  url.Get(url.DEALS_LISTING_API, URL::RequestJson({{"playerId", context_.gameManager->localPlayerID}}),
          [this](const std::string& json) { FillDeal(json); }, std::move(options));
  SetLoading(false);
}

void InAppValues::FillDeal(const std::string& json) {
  const DealsData listing = DealsData::CreateFromJSON(json);
  if (!listing.IsSuccess() || listing.response.empty()) return;
  const DealsDataResponse& deal = listing.response.front();
  // Both amounts are read before the first label changes, so a broken one cannot leave the panel
  // half filled.
  const std::int64_t chips = RequireNumber(deal.chips, "chips");
  const std::int64_t force = RequireNumber(deal.forcesideshow, "forcesideshow");
  Show(dealsChipsText, NumberFormat::FormatNumberOnTable(chips));
  Show(dealsForceText, NumberFormat::FormatNumber(force));
  // The two ids serve different steps: the price is looked up by package_name, while the buy
  // button sends packageID to the store. The prices in dealPrices run parallel to kDeals and come
  // from RefreshPrices.
  buyDeals.packageName = deal.package_name;
  buyDeals.packageID = deal.productid_android;
  for (std::size_t i = 0; i < kDeals.size(); ++i)
    if (deal.package_name == kDeals[i]) {
      Show(dealsPriceText, dealPrices[i]);
      break;
    }
  Open(dealsPanelGO);
}

void InAppValues::CloseInAppPopup() { Close(inAppGO); }
void InAppValues::CloseDealsPopup() { Close(dealsPanelGO); }

// Slot k shows the price of package k + 1, whatever the server put there: it lists the
// packages in their order.
void InAppValues::RefreshPrices() {
  // Runs on every frame, so prices appear as soon as the store is ready, whether the listing came
  // before or after. A product the store does not return leaves its label as it was.
  if (!IsInitialized()) return;
  for (std::size_t k = 0; k < kPackages.size() && k < inAppObjects.size(); ++k)
    if (const Product* p = context_.services.purchases->Find(kPackages[k]))
      Show(inAppObjects[k].priceText, p->localizedPriceString);
  // Deal prices are kept aside instead of shown, because the panel has one price label and
  // FillDeal picks the entry for the deal on offer.
  for (std::size_t i = 0; i < kDeals.size(); ++i)
    if (const Product* p = context_.services.purchases->Find(kDeals[i]))
      dealPrices[i] = p->localizedPriceString;
}

// ---------------------------------------------------------------- buying

void InAppValues::InitializePurchasing() {
  if (IsInitialized()) return;
  // Packages and deals go to the store as one list, which is why ProcessPurchase has to search
  // kDeals to tell them apart again.
  std::vector<std::string> ids(kPackages.begin(), kPackages.end());
  ids.insert(ids.end(), kDeals.begin(), kDeals.end());
  context_.services.purchases->Initialize(std::move(ids), this);
}

bool InAppValues::IsInitialized() const { return context_.services.purchases->IsInitialized(); }

void InAppValues::BuyInApp(const std::string& id) {
  isDealBuying = false;
  BuyProductID(id);
}

void InAppValues::BuyDeals(const std::string& id) {
  isDealBuying = true;
  BuyProductID(id);
}

// Only starts the purchase. The outcome comes later through ProcessPurchase or OnPurchaseFailed,
// and a product that cannot be bought now ends in a debug message without either being called.
void InAppValues::BuyProductID(const std::string& productId) {
  if (!IsInitialized()) return context_.url->DebugPrint("store not ready: " + productId + " not bought");
  const Product* product = context_.services.purchases->Find(productId);
  if (!product || !product->availableToPurchase)
    return context_.url->DebugPrint("the store does not sell " + productId);
  context_.url->DebugPrint("buying " + product->id);
  context_.services.purchases->InitiatePurchase(productId);
}

void InAppValues::OnInitialized() { context_.url->DebugPrint("store ready"); }

void InAppValues::OnInitializeFailed(std::string reason) {
  context_.services.alert->Show("InApp Failed", std::move(reason), AlertButton{"OK", {}});
}

void InAppValues::OnPurchaseFailed(const Product& product, std::string reason) {
  context_.url->DebugPrint("purchase of " + product.id + " failed: " + reason);
  context_.services.alert->Show("Transaction Failed", std::move(reason), AlertButton{"OK", {}});
}

// The purchase is journalled before anything is sent, and consumed on the store's side at
// once: from here on the journal, not the store, keeps it until the server has credited it.
// The product decides the endpoint, not the last buy button pressed: a purchase the store
// delivers late (left unfinished in an earlier run) would otherwise go to the wrong one, be
// refused, and never be credited.
PurchaseProcessing InAppValues::ProcessPurchase(const Product& product) {
  const bool deal = std::find(kDeals.begin(), kDeals.end(), product.id) != kDeals.end();
  // The entry fixes the player and the price at the time of purchase, so a resend in a later run
  // does not depend on who is logged in or on the store's current price. Its id is empty until the
  // journal assigns one.
  JournalEntry entry{"", deal, context_.gameManager->localPlayerID, product.id,
                     PriceOf(product.id), product.receipt};
  try {
    entry.id = journal_.Add(entry);
  } catch (const JournalError& e) {
    // Still credited once by the server; only a second chance after a crash is lost.
    spdlog::error("purchase of {} not journalled: {}", product.id, e.what());
  }
  // Called between the attempt to write the journal and the request, also when the write failed.
  if (afterJournalled) afterJournalled();
  Send(entry, true);
  return PurchaseProcessing::Complete;
}

std::string InAppValues::PriceOf(const std::string& id) const {
  const Product* p = context_.services.purchases->Find(id);
  return p ? p->localizedPriceString : "";
}

// A crediting names its player and goes with his login session: nothing is sent before the
// login, and the first frame after each login sends what waits for that player.
void InAppValues::ResendPending() {
  // Stored before the check for an empty id, so a logout is recorded too. When player "42" logs
  // out and in again, the id goes from "42" to empty and back, and the second change triggers a
  // resend although the player is the same.
  resentFor_ = context_.gameManager->localPlayerID;
  if (resentFor_.empty()) return;
  // Unscaled time keeps the interval independent of a slowed or paused game clock.
  nextResend_ = context_.engine.UnscaledTime() + kResendSeconds;
  // The journal is read anew on each resend, so reported_ makes sure that an unreadable entry is
  // logged once and not at every interval.
  for (const std::filesystem::path& bad : journal_.Unreadable())
    if (reported_.insert(bad.string()).second)
      spdlog::error("purchase journal entry {} cannot be read; it is kept as it is", bad.string());
  // Another account's purchase waits for that account's login.
  for (const JournalEntry& entry : journal_.Pending())
    if (entry.playerId == context_.gameManager->localPlayerID && !sending_.contains(entry.receipt) &&
        !refused_.contains(entry.receipt))
      Send(entry, false);
}

// A live call belongs to a purchase just made and may use the loading display, toasts and alerts;
// a resend runs behind whatever the player is doing and shows none of them. The receipt enters
// sending_ before the request goes out, and both callbacks take it out again, so ResendPending
// leaves it alone while an answer is due.
void InAppValues::Send(const JournalEntry& entry, bool live) {
  sending_.insert(entry.receipt);
  if (live) SetLoading(true);
  const std::string playerData = context_.gameManager->security->Encrypt(URL::RequestJson(
      {{"playerId", entry.playerId}, {"package_name", entry.productId}, {"amount", entry.price}}));
  URL& url = *context_.url;
  RestRequestOptions options;
  options.onFailure = live ? RestFailure::ToastAndHideLoading : RestFailure::Ignore;
  // Both callbacks copy the entry. The reference points to a local of ProcessPurchase or into
  // ResendPending's loop, and either may be gone before the answer arrives.
  options.failed = [this, entry, live](const HttpResult&) { OnCreditFailed(entry, live); };
  url.PostForm(entry.deal ? url.DEAL_CHIPS : url.PURCHASE_CHIPS,
               {{"playerData", playerData}, {"order_id", entry.receipt}},
               [this, entry, live](const std::string& json) { OnCreditAnswer(entry, live, json); },
               std::move(options));
}

void InAppValues::OnCreditAnswer(const JournalEntry& entry, bool live, const std::string& json) {
  // Done before the answer is parsed: an exception from parsing would otherwise leave the receipt
  // in sending_, and it would not be sent again in this run.
  sending_.erase(entry.receipt);
  if (live) SetLoading(false);
  const TableResponseData answer = TableResponseData::CreateFromJSON(json);
  Credit credit{answer.IsSuccess(), !live, entry.deal, entry.productId, entry.receipt, 0, 0, ""};
  // The entry goes before the totals are read, so a broken total cannot cause a purchase that is
  // already credited to be sent again.
  if (answer.IsSuccess() || answer.responseMessage == kAlreadyCredited) Forget(entry);
  // A refusal is kept in refused_ and the journal entry stays, so the receipt is held back from
  // further resends without being lost from the disk.
  if (!answer.IsSuccess()) {
    // A login that has ended is no verdict on the receipt: it goes again with the next one.
    if (answer.responseMessage != kAlreadyCredited && answer.responseMessage != kSessionEnded)
      refused_.insert(entry.receipt);
    credit.why = answer.popupMessageBody;
    if (live)
      context_.services.alert->Show(answer.popupMessageTitle, answer.popupMessageBody, AlertButton{"OK", {}});
    return Report(credit);
  }
  // Credited, whatever the totals say: a missing or broken total is shown as a failure of
  // the answer, and the menu's next account check brings the right one.
  try {
    if (answer.response.empty()) throw std::runtime_error("the answer has no totals");
    const TableResponseDataResponse& totals = answer.response.front();
    // Read into the report before anything is displayed, so it keeps what could be read. With
    // reward "1000" and chips "x" it carries reward 1000, chips 0 and the reason, and still counts
    // as credited.
    credit.reward = RequireNumber(totals.reward, "reward");
    credit.chips = RequireNumber(totals.chips, "chips");
    if (entry.deal)
      ShowDeal(totals);
    else
      ShowPackage(totals);
  } catch (const std::exception& e) {
    credit.why = e.what();
    context_.url->DebugPrint(std::string("purchase answer not shown: ") + e.what());
    if (live) context_.gameManager->ShowToast(kSomethingWrong, true);
  }
  context_.gameManager->LogMessage((entry.deal ? "Deal Purchased : " : "InApp Purchased : ") +
                                   entry.productId + " Store : " + StoreOf(entry.receipt));
  Report(credit);
}

// A failed request says nothing about the receipt. It leaves sending_ without entering refused_,
// and its journal entry stays, so the next resend that is due picks it up.
void InAppValues::OnCreditFailed(const JournalEntry& entry, bool live) {
  sending_.erase(entry.receipt);
  if (live) {
    SetLoading(false);
    context_.gameManager->LogMessage((entry.deal ? "Deal Purchased Failed " : "InApp Purchased Failed ") +
                                     context_.gameManager->localPlayerID);
  }
  Report({false, !live, entry.deal, entry.productId, entry.receipt, 0, 0, "the request failed"});
}

void InAppValues::Forget(const JournalEntry& entry) {
  try {
    journal_.Remove(entry.id);
  } catch (const JournalError& e) {
    // Logged and otherwise ignored: an entry that could not be removed may be sent again, and the
    // answer "alreadyCredited" then leads back here for another attempt.
    spdlog::error("{}", e.what());
  }
}

void InAppValues::ShowPackage(const TableResponseDataResponse& r) {
  GameManager& gm = *context_.gameManager;
  const std::int64_t chips = RequireNumber(r.chips, "chips");
  Show(chipsPurchasedText, NumberFormat::FormatNumberOnTable(RequireNumber(r.reward, "reward")));
  // Set in whatever scene is active, because the purchase can be credited anywhere. The branches
  // below only bring the visible number into line: the menu's label is found by name, the table is
  // told through its callback.
  gm.localPlayerChips = chips;
  const URL& url = *context_.url;
  if (context_.scenes.ActiveName() == url.MAIN_MENU_SCENE)
    Show(SceneLabel(context_.scenes, "ProfileChipsText"), NumberFormat::FormatNumberOnTable(chips));
  else if (context_.scenes.ActiveName() == url.TABLE_SCENE && onTableChips)
    onTableChips(chips);
  // Acts on the change to VIP alone, so a player who already has the status gets no news of it.
  // The flag must be set before inappPopup opens, as the listener in BuildPopups reads it when
  // that popup closes.
  if (!gm.isVIP && r.newVip == "1") {
    vipAfterPurchase_ = true;
    gm.isVIP = true;
    if (Scene* scene = context_.scenes.ActiveScene())
      if (ViewElement* badge = scene->Root().FindDeep("VipBadge")) badge->SetActive(true);
  }
  Close(inAppGO);
  Open(inappPopup);
}

// The global totals always become the server's (left as they were, the client would hold
// chips it has not got); the deal's popup and the profile labels are the menu's own.
void InAppValues::ShowDeal(const TableResponseDataResponse& r) {
  GameManager& gm = *context_.gameManager;
  // The two bought amounts are read before the global totals change, so if either is broken the
  // exception leaves those totals untouched.
  const std::int64_t reward = RequireNumber(r.reward, "reward");
  const std::int64_t forceBought = RequireNumber(r.rewardForceSideShow, "rewardForceSideShow");
  gm.localPlayerChips = RequireNumber(r.chips, "chips");
  gm.localPlayerForceSideshow = RequireNumber(r.forcesideshow, "forcesideshow");
  if (context_.scenes.ActiveName() != context_.url->MAIN_MENU_SCENE) return;
  Show(chipsDealPurchasedText, NumberFormat::FormatNumberOnTable(reward));
  Show(forcePurchasedText, NumberFormat::FormatNumberOnTable(forceBought));
  Show(SceneLabel(context_.scenes, "ProfileChipsText"), NumberFormat::FormatNumberOnTable(gm.localPlayerChips));
  Show(SceneLabel(context_.scenes, "ProfileForceSideshowText"),
       NumberFormat::FormatNumberOnTable(gm.localPlayerForceSideshow));
  Open(dealPopup);
  Close(dealsPanelGO);
}

// Every outcome of a crediting comes through here: success, refusal and failed request, for live
// purchases and resends alike. The listener is optional.
void InAppValues::Report(Credit credit) {
  if (onCredited) onCredited(credit);
}

// ---------------------------------------------------------------- view

void InAppValues::SetLoading(bool shown) {
  if (LoadingCanvas* loading = context_.gameManager->loadingCanvas) loading->LoadingState(shown, false);
}

// Opening means setting the animator's "isopen", so each popup passed in must carry an Animator.
// The VIP listener in BuildPopups reads the same flag back; a popup opened by other means would
// escape it.
void InAppValues::Open(ViewElement* popup) {
  if (!popup) return;
  context_.PlaySound("click");
  popup->GetComponent<Animator>()->SetBool("isopen", true);
}

void InAppValues::Close(ViewElement* popup) {
  if (!popup) return;
  context_.PlaySound("close-popup");
  popup->GetComponent<Animator>()->SetBool("isopen", false);
}

void InAppValues::BuildPopups(ViewElement& overlay) {
  ViewElement& packages = PopupNode(overlay, "InAppPopup", {0.f, 0.f}, {1040.f, 600.f});
  inAppGO = &packages;
  TextNode(packages, "Title", {0.f, 260.f}, {600.f, 50.f}, "Chip Store", 34, kGold);
  OnClick(ButtonNode(packages, "Close", {470.f, 260.f}, {60.f, 50.f}, "X").button,
          [this] { CloseInAppPopup(); });
  // Sized before the loop, so that the loop can fill each slot in place and the buy buttons can
  // find theirs by index later.
  inAppObjects.resize(kPackages.size());
  for (std::size_t i = 0; i < inAppObjects.size(); ++i) {
    InAppBuyer& slot = inAppObjects[i];
    // Four slots to a row, with the division in whole numbers: i = 5 is column 1 of row 1, which
    // gives x = -375 + 250 = -125 and y = 150 - 175 = -25.
    const float x = -375.f + 250.f * static_cast<float>(i % 4);
    const float y = 150.f - 175.f * static_cast<float>(i / 4);
    ViewElement& e = Node(packages, "Package" + std::to_string(i + 1), {x, y}, {230.f, 160.f});
    AddImage(e, "ui:panel", Color::FromBytes(40, 40, 60, 240));
    slot.element = &e;
    AddImage(Node(e, "Icon", {-75.f, 35.f}, {50.f, 50.f}), "chip:stack");
    slot.chipsText = &TextNode(e, "Chips", {25.f, 40.f}, {150.f, 36.f}, "", 24, kGold);
    slot.discountText = &TextNode(e, "Discount", {25.f, 8.f}, {150.f, 26.f}, "", 16);
    // Badge 0 is the plain package's: nothing to draw.
    const char* badges[] = {"", "POPULAR", "BEST VALUE"};
    for (std::size_t b = 0; b < 3; ++b) {
      ViewElement& badge = Node(e, std::string("Offer") + std::to_string(b), {-55.f, 68.f}, {110.f, 24.f});
      if (b > 0) {
        AddImage(badge, "ui:panel", b == 2 ? Color::FromBytes(200, 40, 60) : Color::FromBytes(40, 120, 200));
        TextNode(badge, "Text", {0.f, 0.f}, {110.f, 24.f}, badges[b], 14);
      }
      badge.SetActive(false);
      // The position in offerGO is the promoType that DisplayOffers receives, so "1" stands for
      // POPULAR and "2" for BEST VALUE. Reordering the badges would change what the server's
      // values show.
      slot.offerGO[b] = &badge;
    }
    LabelledButton buy = ButtonNode(e, "Buy", {0.f, -45.f}, {190.f, 50.f}, "Buy", Color::FromBytes(40, 160, 80), 22);
    slot.buyButton = buy.button;
    // The button's own caption serves as the price label: it reads "Buy" until RefreshPrices has a
    // price from the store.
    slot.priceText = buy.label;
    // The product id is looked up at the tap and not when the button is built, because
    // FillPackages sets it later and may replace it with each listing.
    OnClick(buy.button, [this, i] {
      if (!inAppObjects[i].packageName.empty()) BuyInApp(inAppObjects[i].packageName);
    });
  }

  ViewElement& deals = PopupNode(overlay, "DealsPopup", {0.f, 0.f}, {560.f, 380.f});
  dealsPanelGO = &deals;
  TextNode(deals, "Title", {0.f, 150.f}, {400.f, 50.f}, "Deal of the day", 32, kGold);
  OnClick(ButtonNode(deals, "Close", {230.f, 150.f}, {60.f, 50.f}, "X").button, [this] { CloseDealsPopup(); });
  TextNode(deals, "ChipsCaption", {-120.f, 70.f}, {200.f, 36.f}, "Chips", 22);
  dealsChipsText = &TextNode(deals, "Chips", {100.f, 70.f}, {240.f, 36.f}, "", 26, kGold);
  TextNode(deals, "ForceCaption", {-120.f, 20.f}, {200.f, 36.f}, "Force side shows", 22);
  dealsForceText = &TextNode(deals, "Force", {100.f, 20.f}, {240.f, 36.f}, "", 26, kGold);
  LabelledButton buy = ButtonNode(deals, "Buy", {0.f, -90.f}, {260.f, 64.f}, "Buy", Color::FromBytes(40, 160, 80), 26);
  buyDeals.button = buy.button;
  dealsPriceText = buy.label;
  // Empty until FillDeal has run, so a tap before that buys nothing.
  OnClick(buy.button, [this] {
    if (!buyDeals.packageID.empty()) BuyDeals(buyDeals.packageID);
  });

  // Builds the frame shared by the three result popups. Title and button sit 45 from the edges, so
  // a height of 280 puts them at 95 and -95.
  auto result = [&](const char* name, const char* title, float height) -> ViewElement& {
    ViewElement& popup = PopupNode(overlay, name, {0.f, 0.f}, {520.f, height});
    TextNode(popup, "Title", {0.f, height / 2 - 45.f}, {460.f, 50.f}, title, 30, kGold);
    // The click handler outlives this call, so it gets its own copy of the pointer instead of a
    // reference to a local.
    ViewElement* p = &popup;
    OnClick(ButtonNode(popup, "Ok", {0.f, -height / 2 + 45.f}, {160.f, 54.f}, "OK").button,
            [this, p] { Close(p); });
    return popup;
  };
  ViewElement& bought = result("InAppPurchasedPopup", "Chips purchased", 280.f);
  inappPopup = &bought;
  chipsPurchasedText = &TextNode(bought, "Chips", {0.f, 10.f}, {400.f, 50.f}, "", 34);
  ViewElement& dealBought = result("DealPurchasedPopup", "Deal purchased", 320.f);
  dealPopup = &dealBought;
  chipsDealPurchasedText = &TextNode(dealBought, "Chips", {0.f, 30.f}, {400.f, 44.f}, "", 30);
  forcePurchasedText = &TextNode(dealBought, "Force", {0.f, -20.f}, {400.f, 40.f}, "", 26);
  ViewElement& vip = result("VipPopup", "You are now a VIP!", 240.f);
  vipGO = &vip;
  // One popup at a time: the news of the VIP status waits until the purchase's is closed.
  bought.GetComponent<Animator>()->onChanged.AddListener([this] {
    // The animator reports opening as well as closing. On opening "isopen" is true and the news
    // keeps waiting; when the popup closes it is false and the news may follow.
    if (!vipAfterPurchase_ || inappPopup->GetComponent<Animator>()->GetBool("isopen")) return;
    // Cleared before the VIP popup opens, so that closing a later purchase's popup does not bring
    // the news again.
    vipAfterPurchase_ = false;
    Open(vipGO);
  });
}

}  // namespace kp
