/*
 * Parses a response text once and fills the record from the resulting tree, so both views describe
 * the same input. The text, record and tree then move together into the private constructor, and
 * Recycle later moves the text and tree out as storage for another event.
 */
#include "table/TableEvent.h"

#include <stdexcept>
#include <utility>

namespace kp {

TableEvent TableEvent::FromText(std::string json) { return FromText(std::move(json), {}); }

TableEvent TableEvent::FromText(std::string json, JsonDocument&& reuse) {
    // The text must stay in place until the return below, because the parse reads it first.
    JsonDocument tree =
        JsonDocument::Parse(json, std::move(reuse), JsonDocument::HasPadding(json));
    if (!tree.Root().IsObject()) throw JsonError("a table response is not a JSON object");
    TableResponseData data = ReadRecord<TableResponseData>(tree.Root());
    return TableEvent(std::move(json), std::move(data), std::move(tree));
}

TableEvent::TableEvent(std::string json, TableResponseData data, JsonDocument tree)
    : text_(std::move(json)), data_(std::move(data)), tree_(std::move(tree)) {}

void TableEvent::Recycle(std::string& text, JsonDocument& tree) && {
    text = std::move(text_);
    // Clearing drops the old characters while the string's capacity normally stays available for
    // reuse.
    text.clear();
    tree = std::move(tree_);
}

const TableResponseDataResponse& TableEvent::Entry(std::size_t pos) const {
    if (pos >= data_.response.size()) {
        throw std::out_of_range("response entry " + std::to_string(pos) + " of " +
                                std::to_string(data_.response.size()));
    }
    return data_.response[pos];
}

JsonValue TableEvent::EntryTree(std::size_t pos) const { return Tree()["response"][pos]; }

bool TableEvent::Has(std::size_t pos, std::string_view field) const {
    return EntryTree(pos).Has(field);
}

}  // namespace kp
