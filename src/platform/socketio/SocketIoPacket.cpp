/*
 * Turns wire frames into packets and packets back into text, for the Engine.IO layer and the
 * Socket.IO messages nested inside it. Decode reads the first character as the Engine.IO type and
 * passes type '4' on to DecodeMessage, which peels off namespace and ack id before the JSON
 * payload; Encode writes the same pieces in the same order. simdjson judges whether incoming JSON
 * is well formed, after which event arguments are cut out of the original text as raw JSON, not
 * rebuilt. The parser and its padded buffer are shared per thread, so results of one parse must be
 * copied out before the next parse on that thread.
 */
#include "platform/socketio/SocketIoPacket.h"

#include <simdjson.h>

#include <charconv>
#include <cstring>

namespace kp {
namespace {

// One parser per thread: the client's network thread and the server's strands each reuse
// their own buffers instead of allocating per frame.
simdjson::dom::parser& DomParser() {
  // Elements and string views obtained from a parse point into this parser, so the next parse on
  // the same thread invalidates them.
  thread_local simdjson::dom::parser parser;
  return parser;
}

// The text copied into a buffer with the padding simdjson reads past the end.
simdjson::padded_string_view Padded(std::string_view text) {
  thread_local std::string buffer;
  // The returned view refers to this one buffer, so a second call on the same thread overwrites
  // the first caller's text.
  buffer.assign(text);
  // Reserving can move the buffer, so data() may only be taken afterwards. The capacity tells
  // simdjson how much memory it may read beyond the text.
  buffer.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  return simdjson::padded_string_view(buffer.data(), text.size(), buffer.capacity());
}

bool IsValidJson(simdjson::padded_string_view padded) {
  simdjson::dom::element ignored;
  // The false argument stops simdjson from making its own padded copy, which is sound only because
  // the view already has padding behind it.
  return DomParser().parse(padded.data(), padded.size(), false).get(ignored) == simdjson::SUCCESS;
}

// Padded() returns a type derived from std::string_view, so overload resolution picks the exact
// match above and this does not call itself.
bool IsValidJson(std::string_view text) { return IsValidJson(Padded(text)); }

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' ||
                           text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// Past the closing quote of the string whose opening quote is at `open`. Only sound on validated
// text: a quote ends the string unless an odd run of backslashes stands before it.
std::size_t SkipString(std::string_view json, std::size_t open) {
  // In "a\"b" the middle quote has one backslash before it, so the search goes on; in "a\\" the
  // last quote has two, which are an escaped backslash, so the string ends there. The count stops
  // at the opening quote, so nothing before the string is taken for an escape.
  for (std::size_t at = open + 1;;) {
    const void* quote = std::memchr(json.data() + at, '"', json.size() - at);
    if (!quote) return json.size();
    const auto q = static_cast<std::size_t>(static_cast<const char*>(quote) - json.data());
    std::size_t slashes = 0;
    while (q - slashes > open + 1 && json[q - slashes - 1] == '\\') ++slashes;
    if (slashes % 2 == 0) return q + 1;
    at = q + 1;
  }
}

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t SkipSpace(std::string_view json, std::size_t at) {
  while (at < json.size() && IsJsonSpace(json[at])) ++at;
  return at;
}

// The top-level elements of a JSON array that the parser has already accepted, each as its own
// text, whitespace around it left out. Only sound on validated text: it tracks strings and
// nesting, nothing else.
template <typename Each>
void SplitValidatedArray(std::string_view json, Each each) {
  std::size_t at = SkipSpace(json, 0) + 1;  // past '['
  int depth = 0;
  std::size_t start = SkipSpace(json, at);
  while (at < json.size()) {
    const char c = json[at];
    if (c == '"') {
      // Strings are jumped over whole, so brackets and commas inside them never touch the depth or
      // split an element.
      at = SkipString(json, at);
      continue;
    }
    if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      // A closing bracket met at depth 0 is the array's own. In [1,[2,3],4] the inner comma is
      // seen at depth 1 and does not split, giving 1, [2,3] and 4.
      if (depth-- == 0) {
        const auto last = TrimRight(json.substr(start, at - start));
        // Empty text is left here only for an array with no elements, which yields no call.
        if (!last.empty()) each(last);
        return;
      }
    } else if (c == ',' && depth == 0) {
      each(TrimRight(json.substr(start, at - start)));
      start = SkipSpace(json, at + 1);
    }
    ++at;
  }
}

// The event array `["name", arg...]` (or an ack's `[arg...]`), checked whole before it is taken
// apart, so a frame with a broken argument is refused instead of handed on.
bool ParseArray(std::string_view json, bool named, SocketIoPacket& packet) {
  simdjson::dom::element root;
  const auto padded = Padded(json);
  if (DomParser().parse(padded.data(), padded.size(), false).get(root) != simdjson::SUCCESS) {
    return false;
  }
  simdjson::dom::array array;
  // Valid JSON that is not an array is refused here, which is what makes stepping past '[' below
  // correct.
  if (root.get_array().get(array) != simdjson::SUCCESS) return false;
  std::size_t rest = SkipSpace(json, 0) + 1;  // past '['
  if (named) {
    std::string_view name;
    // An empty array or a first element that is not a string fails here. The name is stored
    // unescaped, while arguments keep their JSON text.
    if (array.at(0).get_string().get(name) != simdjson::SUCCESS) return false;
    packet.name.assign(name);
    rest = SkipString(json, SkipSpace(json, rest));
  }
  if (array.size() == (named ? 2u : 1u)) {
    // The usual event: one argument, running from the separator to the closing bracket.
    if (named) rest = SkipSpace(json, rest) + 1;  // past ','
    // For ["msg",{"a":1}], 15 characters long, the name ends at 6, the argument begins at 7 and
    // the closing bracket is at 14, so the slice is the 7 characters {"a":1}.
    const auto begin = SkipSpace(json, rest);
    const auto close = TrimRight(json).size() - 1;
    packet.args.emplace_back(TrimRight(json.substr(begin, close - begin)));
    return true;
  }
  // Reached with no arguments or with several; the splitter also reports the event name, which is
  // already stored and must not become an argument.
  bool skipName = named;
  SplitValidatedArray(json, [&](std::string_view element) {
    if (skipName) {
      skipName = false;
    } else {
      packet.args.emplace_back(element);
    }
  });
  return true;
}

// The root namespace is left out. Any other needs the trailing comma, because DecodeMessage reads
// the namespace up to it.
void AppendNamespace(std::string& out, const std::string& nsp) {
  if (!nsp.empty() && nsp != "/") {
    out += nsp;
    out += ',';
  }
}

void AppendAckId(std::string& out, const std::optional<std::uint64_t>& ackId) {
  if (ackId) out += std::to_string(*ackId);
}

// Takes the frame without its leading '4'. For 2/chat,12["a",1] the type is '2', the namespace
// /chat, the ack id 12 and the payload ["a",1]. A malformed part gives nullopt, never a
// half-filled packet.
std::optional<SocketIoPacket> DecodeMessage(std::string_view body) {
  if (body.empty()) return std::nullopt;
  SocketIoPacket packet;
  const char type = body.front();
  body.remove_prefix(1);
  if (!body.empty() && body.front() == '/') {
    const auto comma = body.find(',');
    packet.nsp.assign(body.substr(0, comma));
    // With no comma the whole remainder is the namespace and the payload is empty.
    body = comma == std::string_view::npos ? std::string_view{} : body.substr(comma + 1);
  }
  // Only events and acks carry an ack id; in any other packet a digit is part of its body.
  const bool acked = type == '2' || type == '3';
  if (acked && !body.empty() && body.front() >= '0' && body.front() <= '9') {
    std::uint64_t id = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), id);
    // The first character is a digit, so this fails only for an id too large for 64 bits; the
    // packet is then refused rather than given a wrong id.
    if (ec != std::errc{}) return std::nullopt;
    packet.ackId = id;
    body.remove_prefix(end - body.data());
  }
  switch (type) {
    case '0':
      packet.kind = SocketIoPacket::Kind::Connect;
      // A connect packet may come without a payload, but a payload that is present must be valid
      // JSON.
      if (!body.empty() && !IsValidJson(body)) return std::nullopt;
      packet.data.assign(body);
      return packet;
    case '1':
      packet.kind = SocketIoPacket::Kind::Disconnect;
      return body.empty() ? std::optional(packet) : std::nullopt;
    case '2':
      packet.kind = SocketIoPacket::Kind::Event;
      if (!ParseArray(body, true, packet)) return std::nullopt;
      return packet;
    case '3':
      packet.kind = SocketIoPacket::Kind::Ack;
      // An ack without an id cannot be matched to a call, so it is refused; for an event the id is
      // optional.
      if (!packet.ackId || !ParseArray(body, false, packet)) return std::nullopt;
      return packet;
    case '4':
      packet.kind = SocketIoPacket::Kind::ConnectError;
      if (body.empty() || !IsValidJson(body)) return std::nullopt;
      packet.data.assign(body);
      return packet;
    default:
      return std::nullopt;  // binary events and acks are never used here
  }
}

}  // namespace

// Returns the text as a JSON string with its quotes. Bytes from 0x80 up are copied unchanged, so
// the caller must pass valid UTF-8 to get valid JSON.
std::string JsonQuote(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes are negative and would pass the control character test
    // below; the unsigned value prevents that.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += hex[u >> 4];
          out += hex[u & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string EngineIoHandshake::ToJson() const {
  std::string out = "{\"sid\":" + JsonQuote(sid) + ",\"upgrades\":[";
  for (std::size_t i = 0; i < upgrades.size(); ++i) {
    if (i) out += ',';
    out += JsonQuote(upgrades[i]);
  }
  out += "],\"pingInterval\":" + std::to_string(pingInterval) +
         ",\"pingTimeout\":" + std::to_string(pingTimeout) +
         ",\"maxPayload\":" + std::to_string(maxPayload) + "}";
  return out;
}

std::optional<EngineIoHandshake> EngineIoHandshake::FromJson(std::string_view json) {
  simdjson::dom::element root;
  const auto padded = Padded(json);
  if (DomParser().parse(padded.data(), padded.size(), false).get(root) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  EngineIoHandshake handshake;
  std::string_view sid;
  // A root that is not an object also fails here, as does a missing or empty sid.
  if (root["sid"].get_string().get(sid) != simdjson::SUCCESS || sid.empty()) return std::nullopt;
  handshake.sid.assign(sid);
  simdjson::dom::array upgrades;
  // The upgrade list is optional, and entries that are not strings are skipped without refusing
  // the handshake.
  if (root["upgrades"].get_array().get(upgrades) == simdjson::SUCCESS) {
    for (auto item : upgrades) {
      std::string_view name;
      if (item.get_string().get(name) == simdjson::SUCCESS) handshake.upgrades.emplace_back(name);
    }
  }
  // Returns false only for a zero or negative integer, which refuses the whole handshake. A
  // missing key, a fraction such as 2.5 or a number beyond 64 signed bits leaves the field's
  // default. No upper limit is applied here.
  const auto number = [&](const char* key, std::int64_t& field) {
    std::int64_t value = 0;
    if (root[key].get_int64().get(value) != simdjson::SUCCESS) return true;  // keep the default
    if (value <= 0) return false;
    field = value;
    return true;
  };
  if (!number("pingInterval", handshake.pingInterval) ||
      !number("pingTimeout", handshake.pingTimeout) ||
      !number("maxPayload", handshake.maxPayload)) {
    return std::nullopt;
  }
  return handshake;
}

const std::string& SocketIoPacket::FirstArgument() const {
  // Static, so that the returned reference stays valid when there are no arguments; otherwise it
  // lives only as long as the packet's argument list.
  static const std::string none;
  return args.empty() ? none : args.front();
}

// Only names, the connection id and upgrade names are quoted here. The data and args fields are
// written as they stand, so they must already hold valid JSON where the packet type calls for it.
std::string SocketIoPacket::Encode() const {
  std::string out;
  switch (kind) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal + std::string.
    case Kind::Open: return out.append("0").append(handshake.ToJson());
    case Kind::Close: return "1";
    case Kind::Ping: return out.append("2").append(data);
    case Kind::Pong: return out.append("3").append(data);
    case Kind::Noop: return "6";
    case Kind::Connect:
      out = "40";
      AppendNamespace(out, nsp);
      return out + data;
    case Kind::Disconnect:
      out = "41";
      AppendNamespace(out, nsp);
      return out;
    case Kind::ConnectError:
      out = "44";
      AppendNamespace(out, nsp);
      return out + data;
    case Kind::Event:
    case Kind::Ack:
      out = kind == Kind::Event ? "42" : "43";
      AppendNamespace(out, nsp);
      AppendAckId(out, ackId);
      out += '[';
      if (kind == Kind::Event) out += JsonQuote(name);
      for (std::size_t i = 0; i < args.size(); ++i) {
        // An event's name comes first, so even argument 0 needs a comma: 42["a",1]. An ack has no
        // name, so its first argument follows the bracket directly: 437[1] for id 7.
        if (i || kind == Kind::Event) out += ',';
        out += args[i];
      }
      out += ']';
      return out;
  }
  return out;
}

std::optional<SocketIoPacket> SocketIoPacket::Decode(std::string_view frame) {
  if (frame.empty()) return std::nullopt;
  const char type = frame.front();
  frame.remove_prefix(1);
  SocketIoPacket packet;
  switch (type) {
    case '0': {
      auto handshake = EngineIoHandshake::FromJson(frame);
      if (!handshake) return std::nullopt;
      packet.kind = Kind::Open;
      packet.handshake = std::move(*handshake);
      return packet;
    }
    // A close frame must be bare, whereas a noop below ignores whatever follows its type.
    case '1': packet.kind = Kind::Close; return frame.empty() ? std::optional(packet) : std::nullopt;
    // Text after the type is kept unchecked, so a probe such as 2probe can be answered with the
    // same text.
    case '2': packet.kind = Kind::Ping; packet.data.assign(frame); return packet;
    case '3': packet.kind = Kind::Pong; packet.data.assign(frame); return packet;
    case '4': return DecodeMessage(frame);
    case '6': packet.kind = Kind::Noop; return packet;
    default: return std::nullopt;  // upgrade ("5") never happens on a WebSocket-only connection
  }
}

namespace {
SocketIoPacket PacketOf(SocketIoPacket::Kind kind, std::string data = {}) {
  SocketIoPacket packet;
  packet.kind = kind;
  packet.data = std::move(data);
  return packet;
}
}  // namespace

SocketIoPacket SocketIoPacket::Open(EngineIoHandshake handshake) {
  SocketIoPacket packet = PacketOf(Kind::Open);
  packet.handshake = std::move(handshake);
  return packet;
}

SocketIoPacket SocketIoPacket::Close() { return PacketOf(Kind::Close); }
SocketIoPacket SocketIoPacket::Ping(std::string probe) {
  return PacketOf(Kind::Ping, std::move(probe));
}
SocketIoPacket SocketIoPacket::Pong(std::string probe) {
  return PacketOf(Kind::Pong, std::move(probe));
}
SocketIoPacket SocketIoPacket::Connect(std::string json) {
  return PacketOf(Kind::Connect, std::move(json));
}
SocketIoPacket SocketIoPacket::Disconnect() { return PacketOf(Kind::Disconnect); }

SocketIoPacket SocketIoPacket::ConnectError(std::string message) {
  // The message is plain text and is quoted here, so "no" is sent as 44{"message":"no"}.
  return PacketOf(Kind::ConnectError, "{\"message\":" + JsonQuote(message) + "}");
}

SocketIoPacket SocketIoPacket::Event(std::string name) {
  SocketIoPacket packet = PacketOf(Kind::Event);
  packet.name = std::move(name);
  return packet;
}

// The argument must be one complete JSON value, since Encode() puts it between the brackets
// unchecked.
SocketIoPacket SocketIoPacket::Event(std::string name, std::string argumentJson) {
  SocketIoPacket packet = Event(std::move(name));
  packet.args.push_back(std::move(argumentJson));
  return packet;
}

// Writes the event straight to text without building a packet, for the root namespace and with no
// ack id. An empty argument means none, giving 42["a"].
std::string EncodeEvent(std::string_view name, std::string_view argumentJson) {
  std::string out;
  // The fixed characters 42[ and ], two quotes and a comma come to 7, so 8 spare is enough unless
  // the name needs escapes, when the string simply grows.
  out.reserve(name.size() + argumentJson.size() + 8);
  out += "42[";
  out += JsonQuote(name);
  if (!argumentJson.empty()) {
    out += ',';
    out += argumentJson;
  }
  out += ']';
  return out;
}

}  // namespace kp
