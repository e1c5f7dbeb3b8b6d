#include "engine/scalar_equality.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/quick_trim.h"

namespace zavrin {

namespace {

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// True when normalising `text` changes more than its ends.
bool has_inner_rewrites(std::string_view text) {
  return text.find(kNoBreakSpace) != std::string_view::npos || text.find("\r\n") != std::string_view::npos;
}

// 2^63: reals at or beyond it in magnitude lie outside int64.
constexpr double kTwoTo63 = 9223372036854775808.0;

bool is_integral(double d) { return std::isfinite(d) && std::trunc(d) == d; }

// The exact decimal digits of an integral double, with '-' when negative.
// Every finite double is an integer times a power of two, so the expansion
// is exact; it is only needed for integers beyond 64 bits, which are rare.
std::string exact_integer_text(double d) {
  int exponent = 0;
  double fraction = std::frexp(std::fabs(d), &exponent);
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  int shift = exponent - 53;
  while (shift < 0 && (mantissa & 1) == 0) {
    mantissa >>= 1;
    ++shift;
  }
  // Base 10^9 limbs, least significant first.
  constexpr std::uint64_t kLimb = 1000000000;
  std::vector<std::uint64_t> limbs;
  for (std::uint64_t m = mantissa; m != 0; m /= kLimb) limbs.push_back(m % kLimb);
  while (shift > 0) {
    int step = shift < 29 ? shift : 29;  // limb * 2^29 + carry stays below 2^64
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : limbs) {
      std::uint64_t product = (limb << step) + carry;
      limb = product % kLimb;
      carry = product / kLimb;
    }
    while (carry != 0) {
      limbs.push_back(carry % kLimb);
      carry /= kLimb;
    }
    shift -= step;
  }
  std::string text = d < 0 ? "-" : "";
  if (limbs.empty()) return "0";
  text += std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    std::string part = std::to_string(limbs[i]);
    text.append(9 - part.size(), '0');
    text += part;
  }
  return text;
}

bool small_equals_real(std::int64_t i, double d) {
  if (!is_integral(d) || d < -kTwoTo63 || d >= kTwoTo63) return false;
  return static_cast<std::int64_t>(d) == i;
}

// `big` holds an integer outside int64, so only a real of 2^63 or more in
// magnitude can equal it.
bool big_equals_real(const Value& big, double d) {
  if (!is_integral(d) || (d > -kTwoTo63 && d < kTwoTo63)) return false;
  return exact_integer_text(d) == big.integer_digits();
}

// Numbers and booleans as the comparison sees them: booleans count as 0 / 1.
struct Number {
  enum class Form { Small, Big, Real } form;
  std::int64_t small = 0;
  double real = 0.0;
  const Value* big = nullptr;
};

Number number_of(const Value& v) {
  if (v.is_bool()) return {Number::Form::Small, v.as_bool() ? 1 : 0, 0.0, nullptr};
  if (v.is_real()) return {Number::Form::Real, 0, v.as_real(), nullptr};
  if (v.is_small_integer()) return {Number::Form::Small, v.as_int64(), 0.0, nullptr};
  return {Number::Form::Big, 0, 0.0, &v};
}

bool numbers_equal(const Number& a, const Number& b) {
  using Form = Number::Form;
  if (a.form == Form::Real && b.form == Form::Real)
    return a.real == b.real || (std::isnan(a.real) && std::isnan(b.real));
  if (a.form == Form::Small && b.form == Form::Small) return a.small == b.small;
  if (a.form == Form::Big && b.form == Form::Big) return a.big->integer_digits() == b.big->integer_digits();
  if (a.form == Form::Real) return numbers_equal(b, a);
  // From here a is an integer and b is the other form.
  if (b.form == Form::Real)
    return a.form == Form::Small ? small_equals_real(a.small, b.real) : big_equals_real(*a.big, b.real);
  // One small and one big integer: big ones never fit in 64 bits.
  return false;
}

}  // namespace

std::string normalized_text(std::string_view text) {
  if (!has_inner_rewrites(text)) return std::string(quick_trim(text));
  // The two replacements cannot create each other's patterns, so one pass
  // does both.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, kNoBreakSpace) == 0) {
      out.push_back(' ');
      ++i;
    } else if (text.compare(i, 2, "\r\n") == 0) {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return std::string(quick_trim(out));
}

Value normalize_for_compare(const Value& value) {
  if (value.is_string()) return Value::string(normalized_text(value.as_string()));
  return value.clone();
}

bool scalars_equal(const Value& a, const Value& b) {
  if (a.is_container() || b.is_container()) return false;
  if (a.is_string() || b.is_string()) return a.is_string() && b.is_string() && a.as_string() == b.as_string();
  if (a.is_null() || b.is_null()) return a.is_null() && b.is_null();
  return numbers_equal(number_of(a), number_of(b));
}

// Booleans and small integers of one kind are decided inline by
// equal_after_normalising_fast; of the other pairs of one kind it hands on,
// nulls and reals are common enough in tables to skip the general ladder.
bool equal_after_normalising(const Value& a, const Value& b) {
  if (a.kind() == b.kind()) {
    if (a.is_null()) return true;
    if (a.is_real())
      return a.as_real() == b.as_real() || (std::isnan(a.as_real()) && std::isnan(b.as_real()));
  }
  if (!a.is_string() || !b.is_string()) return scalars_equal(a, b);
  const std::string_view x = a.as_string();
  const std::string_view y = b.as_string();
  if (x == y) return true;
  if (!has_inner_rewrites(x) && !has_inner_rewrites(y)) return quick_trim(x) == quick_trim(y);
  return normalized_text(x) == normalized_text(y);
}

}  // namespace zavrin
