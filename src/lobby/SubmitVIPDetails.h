#pragma once
// The VIP details form: a VIP player's mobile number and e-mail address, sent once
// ("updatevipdetails"). Both are checked before anything is sent: a mobile number of 6 to 15
// digits (a leading "+" allowed), an e-mail address of plain printable characters with one "@"
// and a dot in its domain; nothing with control characters or of absurd length leaves the form.
//
// A component of the form's popup in the menu scene.

#include <string>
#include <string_view>

#include "platform/scene/Component.h"

namespace kp {

class GameContext;
class InputField;
class OpenClosePopup;

class SubmitVIPDetails : public Component {
 public:
  explicit SubmitVIPDetails(GameContext& context) : context_(context) {}

  // What is wrong with the entries, or empty when they can be sent.
  static std::string Problem(std::string_view mobile, std::string_view email);

  void SubmitVIPDetailsButton();

  OpenClosePopup* vipGO = nullptr;
  InputField* email = nullptr;
  InputField* number = nullptr;

 private:
  GameContext& context_;
};

}  // namespace kp
