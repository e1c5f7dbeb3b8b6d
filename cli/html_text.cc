/*
 * Escapes text for two places in a page: markup and the JSON data block. Both writers walk the
 * UTF-8 input with one position and append to the caller's string, leaving what it already holds.
 * They treat ASCII case by case and leave longer characters to utf8::step_for_output, which
 * reports the bytes to pass and whether an escape must stand in for them.
 */
#include "cli/html_text.h"

#include "engine/utf8.h"

namespace zavrin::cli {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void append_u_escape(std::string& out, char32_t unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHexDigits[(unit >> shift) & 0xF]);
}

}  // namespace

void append_html_text(std::string& out, std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default: {
        char32_t escape = 0;
        // An `escape` still 0 means the bytes can be copied as they stand. The step may cover
        // several bytes, so `continue` skips the one-byte advance below.
        const std::size_t length = utf8::step_for_output(text, pos, escape);
        if (escape != 0) {
          append_u_escape(out, escape);
        } else {
          out.append(text, pos, length);
        }
        pos += length;
        continue;
      }
    }
    ++pos;
  }
}

std::string html_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_html_text(out, text);
  return out;
}

void append_script_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  for (std::size_t pos = 0; pos < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '<':
        case '>':
        case '&':
          append_u_escape(out, c);
          break;
        default:
          if (c < 0x20 || c == 0x7F) {
            append_u_escape(out, c);
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
      ++pos;
      continue;
    }
    // Everything beyond ASCII goes out escaped: the browser holds a block of
    // ASCII text in one byte per character and reads a large report in about
    // two thirds of the time, though Korean text takes twice the bytes.
    char32_t escape = 0;
    const std::size_t length = utf8::step_for_output(text, pos, escape);
    if (escape != 0) {
      append_u_escape(out, escape);
    } else {
      // decode moves the position it is given, so it works on a copy and `pos` advances once, by
      // `length`.
      std::size_t at = pos;
      const char32_t cp = utf8::decode(text, at);
      if (cp >= 0x10000) {
        append_u_escape(out, 0xD800 + ((cp - 0x10000) >> 10));
        append_u_escape(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        append_u_escape(out, cp);
      }
    }
    pos += length;
  }
  out.push_back('"');
}

}  // namespace zavrin::cli
