#include "engine/scalar_text.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <system_error>

namespace zavrin {

namespace {

// Lays out the shortest digits positionally; the value is d1.d2d3... times
// 10^exponent, and `digits` holds d1d2d3... without a point.
void append_positional(std::string& out, bool negative, const char* digits, std::size_t count, int exponent) {
  if (negative) out.push_back('-');
  if (exponent < 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits, count);
    return;
  }
  const std::size_t integer_length = static_cast<std::size_t>(exponent) + 1;
  if (count <= integer_length) {
    out.append(digits, count);
    out.append(integer_length - count, '0');
    out.append(".0");
  } else {
    out.append(digits, integer_length);
    out.push_back('.');
    out.append(digits + integer_length, count - integer_length);
  }
}

}  // namespace

void append_real(std::string& out, double value, const ScalarWords& words) {
  if (std::isnan(value)) {
    out.append(words.nan_word);
    return;
  }
  if (std::isinf(value)) {
    out.append(value < 0 ? words.minus_inf_word : words.inf_word);
    return;
  }
  // Scientific without a precision gives the shortest digits that read back
  // as the same double, and a fixed shape to take them from:
  // [-]d[.ddd]e(+|-)XX[X]. That shape is already the exponent form we want.
  char buffer[40];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const char* end = result.ptr;
  const double magnitude = std::fabs(value);
  if (!(magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16))) {
    out.append(buffer, static_cast<std::size_t>(end - buffer));
    return;
  }

  const char* p = buffer;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[24];
  std::size_t count = 0;
  digits[count++] = *p++;
  if (*p == '.') {
    ++p;
    while (*p != 'e') digits[count++] = *p++;
  }
  ++p;  // 'e'
  const bool negative_exponent = *p == '-';
  ++p;
  int exponent = 0;
  while (p != end) exponent = exponent * 10 + (*p++ - '0');
  if (negative_exponent) exponent = -exponent;
  append_positional(out, negative, digits, count, exponent);
}

}  // namespace zavrin
