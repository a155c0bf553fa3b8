// Numbers in content streams: whole numbers as the library's decimal conversion writes them, reals
// rounded half away from zero to three decimals with trailing zeros dropped.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/detail/PdfBuffer.h"

namespace gdi::detail {
namespace {

std::string LibraryInteger(int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The format spelled out the long way: the rounded thousandths, their sign, the whole part, and
// the decimals without trailing zeros.
std::string SpelledReal(double v) {
  if (!std::isfinite(v)) v = 0;
  v = std::fmin(std::fmax(v, -1e9), 1e9);
  int64_t m = int64_t(v * 1000.0 + (v < 0 ? -0.5 : 0.5));
  std::string out = m < 0 ? "-" : "";
  if (m < 0) m = -m;
  out += std::to_string(m / 1000);
  std::string frac = std::to_string(m % 1000 + 1000).substr(1);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) out += "." + frac;
  return out;
}

TEST(PdfBuffer, NumbersAreWrittenAsTheirFormatSays) {
  const int64_t whole[] = {0,
                           1,
                           -1,
                           9,
                           10,
                           -10,
                           99,
                           100,
                           -100,
                           999,
                           1000,
                           12345,
                           -654321,
                           123456789,
                           -987654321,
                           1000000000,
                           -1000000000,
                           std::numeric_limits<int64_t>::max(),
                           std::numeric_limits<int64_t>::min()};
  for (int64_t v : whole) {
    PdfBuffer b;
    b.integer(v);
    EXPECT_EQ(b.str(), LibraryInteger(v));
  }
  const double reals[] = {0,
                          -0.0,
                          0.5,
                          -0.5,
                          0.0004,
                          -0.0004,
                          0.0005,
                          -0.0005,
                          0.05,
                          0.005,
                          0.123,
                          1.25,
                          -3.125,
                          318.75,
                          81.25,
                          792,
                          1e9,
                          -1e9,
                          3e9,
                          -7e12,
                          1e-300,
                          999.9996,
                          99.99,
                          100.001,
                          -1000.01,
                          12345.678,
                          -999.9995,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
  for (double v : reals) {
    PdfBuffer b;
    b.real(v);
    EXPECT_EQ(b.str(), SpelledReal(v)) << v;
  }
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> any(-20000, 20000);
  for (int i = 0; i < 20000; ++i) {
    const double v = i % 2 ? any(random) : std::round(any(random) * 8) / 8;
    PdfBuffer b;
    b.num(v).inum(int64_t(v));
    ASSERT_EQ(b.str(), SpelledReal(v) + " " + LibraryInteger(int64_t(v)) + " ") << v;
  }
  // Every count of thousandths, on whole parts of each length.
  for (int64_t whole : {0, 7, 42, 618, 2116, 99999, 123456789}) {
    for (int t = 0; t < 1000; ++t) {
      const double v = double(whole) + t / 1000.0;
      PdfBuffer b;
      b.real(v).ch(' ').real(-v);
      ASSERT_EQ(b.str(), SpelledReal(v) + " " + SpelledReal(-v)) << v;
    }
  }
}

}  // namespace
}  // namespace gdi::detail

namespace gdi::detail {
namespace {

// The writers for room taken beforehand write what the appending ones do, at the edges of the
// format: halves at every decimal place, rounding across a whole, the clamps, and what is not a
// number; text after a number is not disturbed by the writer's wider copy.
TEST(PdfBuffer, WritersIntoRoomMatchTheFormat) {
  std::vector<double> values = {0.0,
                                -0.0,
                                5e-324,
                                -5e-324,
                                1e-12,
                                0.0005,
                                -0.0005,
                                0.0015,
                                0.9995,
                                -0.9995,
                                999999999.9994,
                                999999999.9996,
                                1e9 + 0.5,
                                -1e9 - 0.5,
                                1e300,
                                -1e300,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::quiet_NaN()};
  for (double scale = 1e-3; scale < 1e9; scale *= 10)
    for (double whole : {0.0, 1.0, 7.0, 81.0, 318.0, 2116.0})
      for (double sign : {1.0, -1.0}) values.push_back(sign * (whole + 0.5 * scale));
  for (double v : values) {
    PdfBuffer b;
    b.raw("[");
    char* p = b.room(3 * PdfBuffer::kNumberRoom);
    p = PdfBuffer::PutReal(p, v);
    *p++ = ' ';
    p = PdfBuffer::PutInteger(p, int64_t(std::fmax(std::fmin(v, 9e18), -9e18)));
    b.commit(p);
    b.raw("]");
    EXPECT_EQ(b.str(), "[" + SpelledReal(v) + " " +
                           LibraryInteger(int64_t(std::fmax(std::fmin(v, 9e18), -9e18))) + "]")
        << v;
    PdfBuffer appended;
    appended.raw("[").num(v).real(-v).raw("]");
    EXPECT_EQ(appended.str(), "[" + SpelledReal(v) + " " + SpelledReal(-v) + "]") << v;
  }
}

// Escaped strings: every byte, the five that PDF syntax escapes among them.
TEST(PdfBuffer, StringsEscapeBracketsBackslashesAndLineEnds) {
  std::string all, expected = "(";
  for (int c = 0; c < 256; ++c) {
    all.push_back(char(c));
    if (c == '(' || c == ')' || c == '\\') expected += '\\';
    expected += c == '\r'   ? std::string("\\r")
                : c == '\n' ? std::string("\\n")
                            : std::string(1, char(c));
  }
  expected += ")";
  PdfBuffer b;
  b.string(all);
  EXPECT_EQ(b.str(), expected);
  PdfBuffer room;
  char* p = room.room(2 * all.size());
  for (char c : all) p = PdfBuffer::PutStringByte(p, uint8_t(c));
  room.commit(p);
  EXPECT_EQ("(" + std::string(room.str()) + ")", expected);
}

}  // namespace
}  // namespace gdi::detail
