// A strict reader of the one-line JSON objects korvane-cli --json prints:
// a flat object whose values are strings, numbers or null. Anything else
// (a missing quote, a bad escape, trailing text) fails the read, so a test
// that reads a line also checks that it is valid JSON of that shape.
// Header-only.
#pragma once

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

struct JsonValue {
  enum class Kind { kNull, kNumber, kString } kind = Kind::kNull;
  double number = 0.0;
  std::string text;  // the string, its escapes resolved
};

// The keys in their order with their values; nullopt when the line is not
// such an object.
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;

namespace json_detail {

inline void Blank(const std::string& s, size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
}

inline bool String(const std::string& s, size_t& i, std::string* out) {
  if (i >= s.size() || s[i] != '"') return false;
  for (++i; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      ++i;
      return true;
    }
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case '"': *out += '"'; break;
      case '\\': *out += '\\'; break;
      case '/': *out += '/'; break;
      case 'b': *out += '\b'; break;
      case 'f': *out += '\f'; break;
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      case 't': *out += '\t'; break;
      case 'u': {
        if (i + 4 >= s.size()) return false;
        unsigned code = 0;
        for (int k = 1; k <= 4; ++k) {
          if (!std::isxdigit(static_cast<unsigned char>(s[i + k]))) return false;
          code = code * 16 + static_cast<unsigned>(std::stoi(s.substr(i + k, 1), nullptr, 16));
        }
        i += 4;
        // As UTF-8 (the codes these lines hold are below the surrogates).
        if (code < 0x80) {
          *out += static_cast<char>(code);
        } else if (code < 0x800) {
          *out += static_cast<char>(0xc0 | (code >> 6));
          *out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
          *out += static_cast<char>(0xe0 | (code >> 12));
          *out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
          *out += static_cast<char>(0x80 | (code & 0x3f));
        }
        break;
      }
      default:
        return false;
    }
  }
  return false;
}

}  // namespace json_detail

inline std::optional<JsonObject> ReadJsonLine(const std::string& line) {
  using namespace json_detail;
  JsonObject object;
  size_t i = 0;
  Blank(line, i);
  if (i >= line.size() || line[i++] != '{') return std::nullopt;
  Blank(line, i);
  if (i < line.size() && line[i] == '}') {
    ++i;
  } else {
    for (;;) {
      std::string key;
      Blank(line, i);
      if (!String(line, i, &key)) return std::nullopt;
      Blank(line, i);
      if (i >= line.size() || line[i++] != ':') return std::nullopt;
      Blank(line, i);
      JsonValue value;
      if (line.compare(i, 4, "null") == 0) {
        i += 4;
      } else if (i < line.size() && line[i] == '"') {
        value.kind = JsonValue::Kind::kString;
        if (!String(line, i, &value.text)) return std::nullopt;
      } else {
        // JSON numbers only: no leading '+', no hex, no inf or nan.
        if (i >= line.size() || !(line[i] == '-' || std::isdigit(static_cast<unsigned char>(line[i])))) {
          return std::nullopt;
        }
        char* end = nullptr;
        value.kind = JsonValue::Kind::kNumber;
        value.number = std::strtod(line.c_str() + i, &end);
        const size_t after = static_cast<size_t>(end - line.c_str());
        for (size_t k = i; k < after; ++k) {
          const char c = line[k];
          if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' ||
                c == 'e' || c == 'E')) {
            return std::nullopt;
          }
        }
        i = after;
      }
      object.emplace_back(std::move(key), std::move(value));
      Blank(line, i);
      if (i < line.size() && line[i] == ',') {
        ++i;
        continue;
      }
      if (i < line.size() && line[i] == '}') {
        ++i;
        break;
      }
      return std::nullopt;
    }
  }
  Blank(line, i);
  if (i != line.size()) return std::nullopt;
  return object;
}

// The value of key in object; nullptr when it has none.
inline const JsonValue* JsonField(const JsonObject& object, const std::string& key) {
  for (const auto& [name, value] : object) {
    if (name == key) return &value;
  }
  return nullptr;
}

}  // namespace korvane::testing
