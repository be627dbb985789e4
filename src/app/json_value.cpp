/*
 * Builds JSON values through the static makers and Add/Push, writes them as one line with Dump,
 * and reads one JSON text back with ParseJson. Dump recurses through DumpValue and DumpString into
 * a single output string. ParseJson hands the text to Reader, a recursive descent that keeps one
 * cursor into the borrowed text and returns nullopt at the first thing it does not accept. Numbers
 * are int64 only, and a bool shares number_ as 0 or 1.
 */
#include "app/json_value.h"

#include <charconv>

namespace kvn {

JsonValue JsonValue::Bool(bool value) {
  JsonValue json;
  json.kind_ = Kind::Bool;
  json.number_ = value ? 1 : 0;
  return json;
}

JsonValue JsonValue::Number(std::int64_t value) {
  JsonValue json;
  json.kind_ = Kind::Number;
  json.number_ = value;
  return json;
}

JsonValue JsonValue::String(std::string text) {
  JsonValue json;
  json.kind_ = Kind::String;
  json.text_ = std::move(text);
  return json;
}

JsonValue JsonValue::Array() {
  JsonValue json;
  json.kind_ = Kind::Array;
  return json;
}

JsonValue JsonValue::Object() {
  JsonValue json;
  json.kind_ = Kind::Object;
  return json;
}

JsonValue& JsonValue::Add(std::string name, JsonValue value) {
  members_.emplace_back(std::move(name), std::move(value));
  return *this;
}

JsonValue& JsonValue::Push(JsonValue value) {
  items_.push_back(std::move(value));
  return *this;
}

// A linear scan, so with a duplicated name the member added first wins. On a value that is no
// object, members_ is empty and the answer is nullptr.
const JsonValue* JsonValue::Find(std::string_view name) const {
  for (const Member& member : members_) {
    if (member.first == name) return &member.second;
  }
  return nullptr;
}

std::optional<std::string> JsonValue::StringAt(std::string_view name) const {
  const JsonValue* value = Find(name);
  // A member of another kind, such as a number where a string is asked for, gives nullopt just as
  // a missing one does.
  if (value == nullptr || value->kind_ != Kind::String) return std::nullopt;
  return value->text_;
}

std::optional<std::int64_t> JsonValue::NumberAt(std::string_view name) const {
  const JsonValue* value = Find(name);
  if (value == nullptr || value->kind_ != Kind::Number) return std::nullopt;
  return value->number_;
}

namespace {

// Only the quote, the backslash and bytes below 0x20 are escaped. Bytes from 0x80 up pass
// unchanged, so UTF-8 stays as it is and no raw line end can split the line.
void DumpString(const std::string& text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void DumpValue(const JsonValue& value, std::string& out) {
  switch (value.kind()) {
    case JsonValue::Kind::Null: out += "null"; break;
    case JsonValue::Kind::Bool: out += value.boolean() ? "true" : "false"; break;
    // Gives digits with an optional minus and never a fraction, which is exactly what ReadNumber
    // accepts back.
    case JsonValue::Kind::Number: out += std::to_string(value.number()); break;
    case JsonValue::Kind::String: DumpString(value.text(), out); break;
    case JsonValue::Kind::Array: {
      out += '[';
      bool first = true;
      for (const JsonValue& item : value.items()) {
        // A comma goes before every item but the first, so two items give [1,2] with no trailing
        // comma.
        if (!first) out += ',';
        first = false;
        DumpValue(item, out);
      }
      out += ']';
      break;
    }
    case JsonValue::Kind::Object: {
      out += '{';
      bool first = true;
      for (const auto& [name, member] : value.members()) {
        if (!first) out += ',';
        first = false;
        DumpString(name, out);
        out += ':';
        DumpValue(member, out);
      }
      out += '}';
      break;
    }
  }
}

// A recursive descent over the text; every Read* leaves `at` behind what it read.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The whole text must be one value. Trailing white space is allowed, but anything else after the
  // value, as in "{} x", makes the result nullopt.
  std::optional<JsonValue> ReadDocument() {
    auto value = ReadValue(0);
    SkipSpace();
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  // Deeper nesting than this is no journal line: refused rather than recursed into.
  static constexpr int kMaxDepth = 32;

  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool Take(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  std::optional<JsonValue> ReadValue(int depth) {
    SkipSpace();
    // The top value is depth 0 and each array or object level adds one. A value at depth 33 is
    // refused, which bounds the recursion.
    if (at_ >= text_.size() || depth > kMaxDepth) return std::nullopt;
    const char c = text_[at_];
    if (c == '{') return ReadObject(depth);
    if (c == '[') return ReadArray(depth);
    if (c == '"') {
      auto text = ReadString();
      if (!text) return std::nullopt;
      return JsonValue::String(std::move(*text));
    }
    // Keywords match by prefix: "nullx" takes "null" and leaves the x, which the caller then
    // rejects because no comma or closing bracket follows.
    if (Take("null")) return JsonValue();
    if (Take("true")) return JsonValue::Bool(true);
    if (Take("false")) return JsonValue::Bool(false);
    return ReadNumber();
  }

  std::optional<JsonValue> ReadNumber() {
    std::int64_t number = 0;
    const char* begin = text_.data() + at_;
    const char* end = text_.data() + text_.size();
    // from_chars takes an optional minus and decimal digits, but no plus sign. A number too large
    // for int64 reports an error and is refused.
    const auto [ptr, error] = std::from_chars(begin, end, number);
    if (error != std::errc() || ptr == begin) return std::nullopt;
    // Without this check, "1.5" would read as 1 and leave ".5" behind; here it is refused instead.
    if (ptr != end && (*ptr == '.' || *ptr == 'e' || *ptr == 'E')) return std::nullopt;
    at_ += static_cast<std::size_t>(ptr - begin);
    return JsonValue::Number(number);
  }

  std::optional<unsigned> ReadHex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    unsigned value = 0;
    const auto [ptr, error] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, value, 16);
    // Exactly four hex digits must be read. For example, "00g9" stops at the g, the end pointer
    // falls short, and the escape is refused.
    if (error != std::errc() || ptr != text_.data() + at_ + 4) return std::nullopt;
    at_ += 4;
    return value;
  }

  // Encodes the code point in one to four bytes. For example, 0xE9 is below 0x800, so it gives
  // 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
  static void AppendUtf8(unsigned code, std::string& out) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::optional<std::string> ReadString() {
    // The callers call this only with the cursor on a quote: ReadValue checks the character and
    // ReadObject checks it too.
    ++at_;  // the opening quote
    std::string text;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return text;
      // Raw control bytes, including a line end inside a string, make the string invalid.
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        text += c;
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      const char escaped = text_[at_++];
      switch (escaped) {
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case '/': text += '/'; break;
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'u': {
          auto code = ReadHex4();
          if (!code) return std::nullopt;
          // A high surrogate pairs with the low one that must follow.
          if (*code >= 0xD800 && *code < 0xDC00) {
            if (!Take("\\u")) return std::nullopt;
            const auto low = ReadHex4();
            // The pair's second half must lie in DC00 to DFFF. For example, D83D then DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (!low || *low < 0xDC00 || *low >= 0xE000) return std::nullopt;
            *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
          } else if (*code >= 0xDC00 && *code < 0xE000) {
            // A low half with no high half before it is refused.
            return std::nullopt;
          }
          AppendUtf8(*code, text);
          break;
        }
        default: return std::nullopt;
      }
    }
    // The text ran out before the closing quote, as with a torn last line.
    return std::nullopt;
  }

  std::optional<JsonValue> ReadArray(int depth) {
    ++at_;
    JsonValue array = JsonValue::Array();
    SkipSpace();
    // Accepts "[]" and "[ ]". A trailing comma, as in "[1,]", fails because ReadValue finds "]".
    if (Take("]")) return array;
    for (;;) {
      auto item = ReadValue(depth + 1);
      if (!item) return std::nullopt;
      array.Push(std::move(*item));
      SkipSpace();
      if (Take("]")) return array;
      if (!Take(",")) return std::nullopt;
    }
  }

  std::optional<JsonValue> ReadObject(int depth) {
    ++at_;
    JsonValue object = JsonValue::Object();
    SkipSpace();
    if (Take("}")) return object;
    for (;;) {
      SkipSpace();
      // Member names must be strings. The check is needed here because ReadString skips its first
      // character without looking at it.
      if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
      auto name = ReadString();
      if (!name) return std::nullopt;
      SkipSpace();
      if (!Take(":")) return std::nullopt;
      auto value = ReadValue(depth + 1);
      if (!value) return std::nullopt;
      // Duplicate names are all kept, in order; Find later returns the first of them.
      object.Add(std::move(*name), std::move(*value));
      SkipSpace();
      if (Take("}")) return object;
      if (!Take(",")) return std::nullopt;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::string JsonValue::Dump() const {
  std::string out;
  DumpValue(*this, out);
  return out;
}

// Reader only borrows the text for this call. The values it returns hold their own strings.
std::optional<JsonValue> ParseJson(std::string_view text) { return Reader(text).ReadDocument(); }

}  // namespace kvn
