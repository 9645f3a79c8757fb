#include "core/format.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace bw {

namespace {

std::string stars(int w) { return std::string(static_cast<size_t>(w > 0 ? w : 0), '*'); }

std::string right_justify(const std::string& body, int w) {
  if (static_cast<int>(body.size()) > w) return stars(w);
  return std::string(static_cast<size_t>(w) - body.size(), ' ') + body;
}

// Exact decimal digits of |value| rounded half away from zero to d decimals:
// returns the integer digits and the d fraction digits.
void round_decimal(double value, int d, std::string& int_digits, std::string& frac_digits) {
  // glibc prints the exact binary value; 40 digits beyond the kept ones
  // cannot carry into the deciding digit for a 53-bit double, so the digit
  // after the last kept one decides the rounding exactly (5 or more rounds
  // away from zero).
  char buf[400];
  int n = std::snprintf(buf, sizeof buf, "%.*f", d + 40, std::fabs(value));
  if (n < 0 || n >= static_cast<int>(sizeof buf)) n = 0;
  std::string s(buf, static_cast<size_t>(n));
  size_t point = s.find('.');
  int_digits = s.substr(0, point);
  std::string frac = s.substr(point + 1);
  bool up = frac[static_cast<size_t>(d)] >= '5';
  frac_digits = frac.substr(0, static_cast<size_t>(d));
  if (up) {
    std::string all = int_digits + frac_digits;
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0 && all[static_cast<size_t>(i)] == '9') all[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++all[static_cast<size_t>(i)];
    } else {
      all.insert(all.begin(), '1');
    }
    int_digits = all.substr(0, all.size() - static_cast<size_t>(d));
    frac_digits = all.substr(all.size() - static_cast<size_t>(d));
  }
  size_t nz = int_digits.find_first_not_of('0');
  int_digits = nz == std::string::npos ? "" : int_digits.substr(nz);
}

}  // namespace

std::string fmt_i(long long value, int w) {
  if (w <= 0) return "";
  return right_justify(std::to_string(value), w);
}

std::string fmt_f(double value, int w, int d) {
  if (w <= 0) return "";
  if (d < 0) d = 0;
  if (!std::isfinite(value) || std::fabs(value) >= 1e60 || d > 300) return stars(w);
  std::string ip, fp;
  round_decimal(value, d, ip, fp);
  // Fortran keeps the minus sign of a negative value even when it rounds to zero.
  std::string sign = std::signbit(value) && value != 0.0 ? "-" : "";
  std::string body = sign + (ip.empty() ? "0" : ip) + "." + fp;
  if (static_cast<int>(body.size()) > w && ip.empty()) body = sign + "." + fp;
  return right_justify(body, w);
}

std::string fmt_e(double value, int w, int d) {
  if (w <= 0) return "";
  if (!std::isfinite(value)) return stars(w);
  std::string sign = std::signbit(value) && value != 0.0 ? "-" : "";
  double a = std::fabs(value);
  int exp10 = 0;
  std::string digits;
  if (a != 0.0) {
    // 0.ddddE+xx: find the decimal exponent, then round the mantissa digits.
    std::vector<char> buf(64);
    std::snprintf(buf.data(), buf.size(), "%.*e", d > 0 ? d - 1 : 0, a);
    std::string s(buf.data());
    size_t e = s.find('e');
    exp10 = std::stoi(s.substr(e + 1)) + 1;
    for (char c : s.substr(0, e))
      if (c >= '0' && c <= '9') digits += c;
  } else {
    digits = std::string(static_cast<size_t>(d), '0');
  }
  std::string ex = std::to_string(std::abs(exp10));
  if (ex.size() < 2) ex = "0" + ex;
  std::string body = sign + "0." + digits + "E" + (exp10 < 0 ? "-" : "+") + ex;
  if (static_cast<int>(body.size()) > w) body = sign + "." + digits + "E" + (exp10 < 0 ? "-" : "+") + ex;
  return right_justify(body, w);
}

std::string fmt_a(std::string_view text, int w) {
  std::string s(text.substr(0, static_cast<size_t>(w > 0 ? w : 0)));
  s.resize(static_cast<size_t>(w > 0 ? w : 0), ' ');
  return s;
}

void put_at(std::string& line, int col, std::string_view text) {
  line.resize(static_cast<size_t>(col > 1 ? col - 1 : 0), ' ');
  line += text;
}

std::string_view rtrim(std::string_view text) {
  size_t e = text.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view() : text.substr(0, e + 1);
}

std::string_view trim(std::string_view text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return rtrim(text.substr(b));
}

}  // namespace bw
