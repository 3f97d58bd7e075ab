#pragma once
// Reads one table push as it arrives, the event text {"data": "<Base64>"}, into the TableEvent
// its handlers get: the cipher text is taken from the envelope in place, decrypted into a
// buffer kept from push to push and parsed once, into the tree of the push before. A push
// arrives on every turn of every player, so none of this allocates once the buffers have grown
// to the size of the pushes. Owned by the table connection; main thread only.

#include <string>
#include <string_view>

#include "platform/json/JsonValue.h"
#include "table/TableEvent.h"

namespace kp {

class EncDec;

class PushReader {
 public:
  // Throws JsonError for an envelope without a "data" string or a text that is not a table
  // response, CipherError for a cipher text that does not decrypt.
  TableEvent Read(std::string_view eventText, const EncDec& cipher);
  // Takes back the buffers of a handled event for the next Read.
  void Recycle(TableEvent&& event);

  // The "data" string of the envelope. The server writes {"data":"..."} with nothing escaped:
  // that is read in place; any other form goes through the JSON parser (and `scratch`).
  static std::string_view CipherText(std::string_view eventText, std::string& scratch);

 private:
  std::string scratch_;
  std::string text_;
  JsonDocument tree_;
};

}  // namespace kp
