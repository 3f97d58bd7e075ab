/*
 * Checks the JSON reader and writer: strict parsing, reads that answer a fallback instead of
 * failing, compact printing and escaping. A JsonDocument holds the parsed tree and JsonValue is a
 * view into it, so the tests keep the document alive while they read. Much is checked as a round
 * trip, where text that was printed or escaped is parsed again and compared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"

namespace kp {
namespace {

TEST(JsonDocument, RejectsTextThatIsNotOneJsonValue) {
  // Among these are a second value after the first, a byte that is not UTF-8 and a raw line break
  // inside a string; all must throw rather than give a partial tree.
  for (const char* text : {"", "{", "[1,]", "{\"a\":1,}", "{} {}", "{\"a\" 1}", "\"\xff\"",
                           "nul", "'single'", "{\"a\":\"line\nbreak\"}"}) {
    EXPECT_THROW(JsonDocument::Parse(text), JsonError) << text;
  }
}

TEST(JsonValue, WalkingMissingPathsAnswersFallbacks) {
  const auto doc = JsonDocument::Parse(R"({"a":{"b":[10,{"c":"x"}]},"s":"t"})");
  const JsonValue root = doc.Root();
  EXPECT_EQ(root["a"]["b"][1]["c"].AsString(), "x");
  EXPECT_EQ(root["a"]["b"][0].AsInt64(), 10);

  // Each path goes wrong in its own way: an absent name, an index past the end, a name and an
  // index used on a string, a name used on an array, and further steps from a value already
  // missing.
  const std::vector<JsonValue> missing = {root["nope"],       root["a"]["b"][2],
                                          root["s"]["b"],     root["s"][0],
                                          root["a"]["b"]["c"], root["nope"]["deeper"][3]};
  for (const JsonValue& v : missing) {
    EXPECT_TRUE(v.IsMissing());
    EXPECT_EQ(v.Count(), 0u);
    EXPECT_FALSE(v.Has("c"));
    EXPECT_EQ(v.AsString("fallback"), "fallback");
    EXPECT_EQ(v.AsInt64(-1), -1);
    EXPECT_EQ(v.Print(), "");
    EXPECT_TRUE(v.Members().begin() == v.Members().end());
    EXPECT_TRUE(v.Items().begin() == v.Items().end());
  }
}

TEST(JsonValue, TypedReadsAnswerOnlyTheirOwnType) {
  struct Case {
    const char* json;
    JsonType type;
    std::optional<std::string_view> string;
    std::optional<std::int64_t> integer;
    std::optional<double> number;
    std::optional<bool> flag;
    std::string scalarText;
  };
  // Nothing is converted between strings and numbers: "200" in quotes has no integer. An integer
  // can also be read as a double, but 18446744073709551615 is beyond a signed 64-bit integer, so
  // only the double answers. 1e2 is a Number though its value is whole.
  const std::vector<Case> cases = {
      {R"("200")", JsonType::String, "200", {}, {}, {}, "200"},
      {"200", JsonType::Integer, {}, 200, 200.0, {}, "200"},
      {"-9223372036854775808", JsonType::Integer, {}, INT64_MIN, -9223372036854775808.0, {},
       "-9223372036854775808"},
      {"18446744073709551615", JsonType::Integer, {}, {}, 18446744073709551615.0, {},
       "18446744073709551615"},
      {"3.25", JsonType::Number, {}, {}, 3.25, {}, "3.25"},
      {"1e2", JsonType::Number, {}, {}, 100.0, {}, "100"},
      {"true", JsonType::Bool, {}, {}, {}, true, "true"},
      {"null", JsonType::Null, {}, {}, {}, {}, ""},
      {"[]", JsonType::Array, {}, {}, {}, {}, ""},
      {"{}", JsonType::Object, {}, {}, {}, {}, ""},
  };
  for (const Case& c : cases) {
    const auto doc = JsonDocument::Parse(c.json);
    const JsonValue v = doc.Root();
    EXPECT_EQ(v.Type(), c.type) << c.json;
    EXPECT_EQ(v.GetString(), c.string) << c.json;
    EXPECT_EQ(v.GetInt64(), c.integer) << c.json;
    EXPECT_EQ(v.GetDouble(), c.number) << c.json;
    EXPECT_EQ(v.GetBool(), c.flag) << c.json;
    EXPECT_EQ(v.ScalarText(), c.scalarText) << c.json;
  }
}

TEST(JsonValue, MembersAndItemsKeepTheirOrder) {
  const auto doc = JsonDocument::Parse(R"({"z":1,"a":[3,"two",null],"m":{}})");
  std::vector<std::string> names;
  // The name is copied into a string of its own, so the list does not depend on the document.
  for (auto [name, value] : doc.Root().Members()) names.emplace_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"z", "a", "m"}));
  EXPECT_EQ(doc.Root().Count(), 3u);
  const JsonValue items = doc.Root()["a"];
  EXPECT_EQ(items.Count(), 3u);
  std::vector<std::string> printed;
  for (JsonValue item : items.Items()) printed.push_back(item.Print());
  EXPECT_EQ(printed, (std::vector<std::string>{"3", "\"two\"", "null"}));
  EXPECT_TRUE(doc.Root().Has("m"));
  EXPECT_EQ(doc.Root()["m"].Count(), 0u);
}

TEST(JsonValue, PrintIsCompactAndReadsBackTheSame) {
  const std::string compact =
      R"({"a":[1,-2,3.25,true,false,null,"x"],"b":{},"c":"\"q\" \\ \u0001","d":"तीन पत्ती"})";
  const auto doc = JsonDocument::Parse(compact);
  EXPECT_EQ(doc.Root().Print(), compact);
  const auto spaced = JsonDocument::Parse(" { \"a\" : [ 1 , 2 ] ,\n \"e\":\"\\u00e9\\/\\n\" } ");
  EXPECT_EQ(spaced.Root().Print(), "{\"a\":[1,2],\"e\":\"\xC3\xA9/\\u000a\"}");
  // A print reads back to the same print: a negative zero stays one, a double beyond 64 bits
  // stays a number.
  for (const char* number : {"-0.0", "-0e2", "0.5", "-1e-7", "111818383888830118183.883", "1e300"}) {
    // The first print may be spelled differently from the input, so it is the second print that is
    // compared with the first.
    const std::string once = JsonDocument::Parse(number).Root().Print();
    EXPECT_EQ(JsonDocument::Parse(once).Root().Print(), once) << number;
  }
  EXPECT_EQ(JsonDocument::Parse("[-0.0]").Root().Print(), "[-0.0]");
}

TEST(JsonDocument, ViewsOutliveMovesOfTheirDocument) {
  auto doc = JsonDocument::Parse(R"({"k":"v"})");
  // Taken before the move and read after it, so moving a document must leave its tree where it is.
  const JsonValue k = doc.Root()["k"];
  JsonDocument moved = std::move(doc);
  EXPECT_EQ(k.AsString(), "v");
  EXPECT_EQ(moved.Root()["k"].AsString(), "v");
}

TEST(JsonDocument, NestedTransientParsesKeepTheOuterTree) {
  std::string outer, inner;
  JsonDocument::ParseTransient(R"({"a":"outer"})", false, [&](JsonValue root) {
    // Parses again while the outer root is still in use. The outer value is read only afterwards,
    // since reading it first would hide an overwritten tree. Both results are copied out inside
    // the callbacks.
    JsonDocument::ParseTransient(R"({"a":"inner"})", false,
                                 [&](JsonValue r) { inner = r["a"].AsString(); });
    outer = root["a"].AsString();
  });
  EXPECT_EQ(outer, "outer");
  EXPECT_EQ(inner, "inner");
  EXPECT_THROW(JsonDocument::ParseTransient("{", false, [](JsonValue) {}), JsonError);
}

TEST(JsonWriter, EscapesSoThatAnyBytesParseBack) {
  struct Case {
    std::string text;
    std::string written;  // the characters between the quotes
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"\"quoted\" \\", "\\\"quoted\\\" \\\\"},
      {std::string("nul\0\x01\x1f", 6), "nul\\u0000\\u0001\\u001f"},
      {"line\nand\ttab\r", "line\\u000aand\\u0009tab\\u000d"},
      {"/ and \x7f", "/ and \x7f"},
      {"हिन्दी ANy i%la@I", "हिन्दी ANy i%la@I"},
      {"\xF0\x9F\x83\x8F", "\xF0\x9F\x83\x8F"},
      {"a\xff" "b", "a\xEF\xBF\xBD" "b"},                      // not UTF-8
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"end \xE0\xA4", "end \xEF\xBF\xBD\xEF\xBF\xBD"},        // cut short
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    std::string out;
    JsonWriter::AppendEscaped(out, c.text);
    EXPECT_EQ(out, "\"" + c.written + "\"");
    const auto doc = JsonDocument::Parse(out);
    // Replaced bytes can't come back, so for those rows it is enough that the output parses.
    if (c.written.find("\xEF\xBF\xBD") == std::string::npos) {
      EXPECT_EQ(doc.Root().AsString(), c.text) << "reads back unchanged";
    }
  }
}

TEST(JsonWriter, PutsCommasBetweenMembersAndItems) {
  std::string out;
  // The writer appends to this string, which is complete JSON only after the last EndObject.
  JsonWriter w(out);
  w.BeginObject();
  w.Key("a");
  w.BeginArray();
  w.Int(-5);
  w.Double(0.1);
  // JSON has no infinity, so null is written in its place.
  w.Double(1.0 / 0.0);
  w.BeginObject();
  w.EndObject();
  w.String("s");
  w.EndArray();
  w.Key("b");
  w.Bool(false);
  w.Key("c");
  // The text goes in unchanged but still counts as the value of its key.
  w.Raw("[1]");
  w.EndObject();
  EXPECT_EQ(out, R"({"a":[-5,0.1,null,{},"s"],"b":false,"c":[1]})");
}

}  // namespace
}  // namespace kp
