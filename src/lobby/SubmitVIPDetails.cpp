/*
 * Checks the two entries of the form and, if both pass, sends them with the player's id. A press
 * of the button goes through Problem first, whose text is shown as a toast and ends the attempt.
 * The server's answer arrives later in a callback, which records the success in GameManager and
 * closes the popup if it still exists.
 */
#include "lobby/SubmitVIPDetails.h"

#include <algorithm>
#include <cctype>

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "lobby/LobbyRequests.h"
#include "lobby/OpenClosePopup.h"
#include "platform/scene/ElementRef.h"
#include "platform/scene/InputField.h"
#include "platform/scene/ViewElement.h"
#include "wire/TableData.h"

namespace kp {

namespace {

constexpr std::size_t kMaxEmail = 100;

// Drops one leading "+" before counting, so "+123456" passes with six digits, while "+12345" is
// too short and "++123456" fails on the second sign.
bool IsMobileNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return text.size() >= 6 && text.size() <= 15 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool IsEmailAddress(std::string_view text) {
  if (text.size() > kMaxEmail) return false;
  const bool plain = std::all_of(text.begin(), text.end(), [](unsigned char c) {
    // Keeps visible ASCII only: spaces, control characters and bytes of 0x7f and above fail, as do
    // angle brackets, the double quote and the backslash.
    return c > 0x20 && c < 0x7f && c != '<' && c != '>' && c != '"' && c != '\\';
  });
  const std::size_t at = text.find('@');
  // Refuses an empty local part, a missing "@" and a second one.
  if (!plain || at == 0 || at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos)
    return false;
  const std::string_view domain = text.substr(at + 1);
  const std::size_t dot = domain.find('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < domain.size();
}

}  // namespace

// Reports only the first problem found, with empty fields ahead of wrong formats.
std::string SubmitVIPDetails::Problem(std::string_view mobile, std::string_view email) {
  if (mobile.empty() || email.empty()) return "*Fields can not be empty.";
  if (!IsMobileNumber(mobile)) return "Please enter a valid mobile number.";
  if (!IsEmailAddress(email)) return "Please enter a valid e-mail address.";
  return "";
}

void SubmitVIPDetails::SubmitVIPDetailsButton() {
  GameManager& gm = *context_.gameManager;
  // An unset input field counts as empty, so Problem stops the request.
  const std::string mobile = number ? number->Text() : "";
  const std::string mail = email ? email->Text() : "";
  if (const std::string problem = Problem(mobile, mail); !problem.empty())
    return gm.ShowToast(problem, false);
  URL& url = *context_.url;
  GameContext& context = context_;
  OpenClosePopup* form = vipGO;
  ElementRef alive = Owner().Ref();
  const std::string request =
      URL::RequestJson({{"playerId", gm.localPlayerID}, {"mobile", mobile}, {"email", mail}});
  // Captures the context, the popup and a reference to the element instead of this, because the
  // menu scene may be closed before the answer comes. A refused answer leaves the form open for
  // another try.
  url.GetRecord<TableData>(url.UPDATE_VIP_DETAILS, request, [&context, form, alive](const TableData& answer) {
    GameManager& gm = *context.gameManager;
    if (!answer.IsSuccess()) return gm.ShowToast(answer.popupMessageBody, false);
    gm.ShowToast("Enjoy the game :) :)", false);
    // Set whether or not the form still exists, since the server has accepted the details by now.
    gm.VipDetails = 1;
    if (alive && form) form->ClosePopup();
  }, LobbyRequest("UPDATE_VIP_DETAILS ", RestFailure::Toast));
}

}  // namespace kp
