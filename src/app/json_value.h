// A small JSON value with its one-line text and a reader for such lines: enough for the tool's own
// JSON Lines files, with the standard library alone so that the window builds without a JSON
// library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvn {

class JsonValue {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };
  using Member = std::pair<std::string, JsonValue>;

  JsonValue() = default;
  static JsonValue Bool(bool value);
  // Integers only: the journal holds no fractions.
  static JsonValue Number(std::int64_t value);
  static JsonValue String(std::string text);
  static JsonValue Array();
  static JsonValue Object();

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }

  // Objects keep their members in the order they were added.
  JsonValue& Add(std::string name, JsonValue value);
  // Arrays.
  JsonValue& Push(JsonValue value);

  const std::vector<Member>& members() const { return members_; }
  const std::vector<JsonValue>& items() const { return items_; }
  // The member of that name, or nullptr (also for a value that is no object).
  const JsonValue* Find(std::string_view name) const;
  // The text of a string member, none when it is missing or no string.
  std::optional<std::string> StringAt(std::string_view name) const;
  std::optional<std::int64_t> NumberAt(std::string_view name) const;

  const std::string& text() const { return text_; }
  std::int64_t number() const { return number_; }
  bool boolean() const { return number_ != 0; }

  // The value on one line: no spaces, UTF-8 kept as it is, control characters escaped.
  std::string Dump() const;

 private:
  Kind kind_ = Kind::Null;
  std::int64_t number_ = 0;  // the number, or 0/1 for a bool
  std::string text_;
  std::vector<JsonValue> items_;
  std::vector<Member> members_;
};

// Reads one JSON text; none when it is not JSON, holds a number with a fraction or exponent, or
// has anything but white space after the value.
std::optional<JsonValue> ParseJson(std::string_view text);

}  // namespace kvn
