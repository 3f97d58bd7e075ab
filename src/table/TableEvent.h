#pragma once

#include <cstddef>
#include <string>

#include "wire/TableResponseData.h"
#include "platform/json/JsonValue.h"

namespace kp {

// One table response as the seat operations receive it: the decrypted JSON text, read once as
// the record `TableResponseData` and once as a JSON tree (the event "data"), so that an
// operation can tell whether entry `pos` carries a field at all, whatever its value.
// Made by the dispatcher for one handling and passed by reference; an operation that acts later
// (AssignCardsAfterDelay) keeps a copy of the text, never the event.
class TableEvent {
public:
    // Throws JsonError when `json` is not a JSON object.
    static TableEvent FromText(std::string json);
    // The same, parsing into the storage of `reuse` (the tree of an earlier event, see Recycle).
    static TableEvent FromText(std::string json, JsonDocument&& reuse);

    // Gives back the text and the tree, so that the next event can be read without allocating
    // their storage again. The event is empty afterwards.
    void Recycle(std::string& text, JsonDocument& tree) &&;

    const std::string& Name() const { return name_; }
    const std::string& Text() const { return text_; }
    const TableResponseData& Data() const { return data_; }
    JsonValue Tree() const { return tree_.Root(); }

    std::size_t EntryCount() const { return data_.response.size(); }
    // Entry `pos` of `response`; throws std::out_of_range past the end, so that an index the
    // server got wrong ends the handling instead of reading beyond the list.
    const TableResponseDataResponse& Entry(std::size_t pos) const;
    // Whether entry `pos` carries the member `field` (false past the end).
    bool Has(std::size_t pos, std::string_view field) const;
    JsonValue EntryTree(std::size_t pos) const;

private:
    TableEvent(std::string json, TableResponseData data, JsonDocument tree);

    std::string name_ = "data";
    std::string text_;
    TableResponseData data_;
    JsonDocument tree_;
};

}  // namespace kp
