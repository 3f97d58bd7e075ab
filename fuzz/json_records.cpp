// The JSON tree, the record mapper and the wire-text readers on any text. A tree that parses
// prints to a text that parses to the same print; a table push that reads writes to a text that
// reads back to the same record; a wire number that reads prints back to itself.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "platform/json/JsonValue.h"
#include "platform/json/Record.h"
#include "table/WireText.h"
#include "wire/TableResponseData.h"

using namespace kp;

namespace {

void TreeRoundTrip(const std::string& text) {
  std::string printed;
  try {
    printed = JsonDocument::Parse(text).Root().Print();
  } catch (const std::exception&) {
    return;  // not JSON: refused, never more
  }
  std::string again;
  try {
    again = JsonDocument::Parse(printed).Root().Print();
  } catch (const std::exception& e) {
    fuzz::Broken(std::string("a printed tree does not parse: ") + e.what());
  }
  fuzz::Check(again == printed, "printing a printed tree changes it");
}

void RecordRoundTrip(const std::string& text) {
  TableResponseData push;
  try {
    push = ReadRecord<TableResponseData>(text);
  } catch (const std::exception&) {
    return;
  }
  const std::string written = WriteRecord(push);
  TableResponseData back;
  try {
    back = ReadRecord<TableResponseData>(written);
  } catch (const std::exception& e) {
    fuzz::Broken(std::string("a written record does not read: ") + e.what());
  }
  fuzz::Check(back == push, "a record read, written and read again differs");
}

void WireTexts(const std::string& text) {
  try {
    const std::int64_t value = WireInt64(text, "fuzz");
    fuzz::Check(WireInt64(std::to_string(value), "fuzz") == value, "a wire number reads back changed");
  } catch (const std::exception&) {
  }
  try {
    (void)WireFloat(text, "fuzz");
  } catch (const std::exception&) {
  }
  try {
    (void)WireBool(text, "fuzz");
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TreeRoundTrip(text);
  RecordRoundTrip(text);
  if (size < 64) WireTexts(text);
  return 0;
}
