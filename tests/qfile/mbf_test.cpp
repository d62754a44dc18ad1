/*
 * Checks the conversion between four-byte MBF floats and IEEE single precision in both directions.
 * Two helpers wrap the raw byte converters, so a case can be written as a float on one side and
 * four stored bytes, low byte first, on the other. Fixed vectors pin the byte layout, a sweep over
 * exponents, mantissas and signs checks that nothing is lost on the way there and back, and the
 * fixture's own encoder is compared last.
 */
#include "qfile/mbf.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "qfile/little_endian.h"

namespace {

using Bytes = std::array<std::uint8_t, 4>;

// The float goes in as its bit pattern, stored low byte first by StoreU32Le, so the result does
// not depend on the byte order of the host.
Bytes ToMbf(float value) {
    Bytes ieee{};
    qfile::StoreU32Le(ieee.data(), std::bit_cast<std::uint32_t>(value));
    Bytes mbf{};
    qfile::IeeeToMbf(ieee.data(), mbf.data());
    return mbf;
}

float FromMbf(const Bytes& mbf) {
    Bytes ieee{};
    qfile::MbfToIeee(mbf.data(), ieee.data());
    return std::bit_cast<float>(qfile::LoadU32Le(ieee.data()));
}

struct Vector {
    float Value;
    Bytes Mbf;
};

const Vector Vectors[] = {
    {1.0F, {0x00, 0x00, 0x00, 0x81}},
    {-1.0F, {0x00, 0x00, 0x80, 0x81}},
    {950315.0F, {0xB0, 0x02, 0x68, 0x94}},
    {1000101.0F, {0x50, 0x2A, 0x74, 0x94}},
};

TEST(Mbf, ByteVectorsBothWays) {
    for (const Vector& v : Vectors) {
        EXPECT_EQ(ToMbf(v.Value), v.Mbf) << v.Value;
        EXPECT_EQ(FromMbf(v.Mbf), v.Value) << v.Value;
        EXPECT_EQ(qfile::MbfToFloat(v.Mbf.data()), v.Value);
        Bytes viaHelper{};
        qfile::FloatToMbf(v.Value, viaHelper.data());
        EXPECT_EQ(viaHelper, v.Mbf);
    }
}

TEST(Mbf, ExponentZeroIsZeroWhateverTheMantissa) {
    const Bytes junk = {0x12, 0x34, 0x56, 0x00};
    Bytes out{0xFF, 0xFF, 0xFF, 0xFF};
    qfile::MbfToIeee(junk.data(), out.data());
    EXPECT_EQ(out, (Bytes{0, 0, 0, 0}));
    // A float comparison alone would also accept -0.0F; the byte comparison above is what proves
    // the sign bit is cleared.
    EXPECT_EQ(FromMbf(junk), 0.0F);
}

TEST(Mbf, NegativeZeroAndNotANumberGiveFourZeroBytes) {
    EXPECT_EQ(ToMbf(-0.0F), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(ToMbf(0.0F), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(ToMbf(std::numeric_limits<float>::quiet_NaN()), (Bytes{0, 0, 0, 0}));
}

TEST(Mbf, ConvertsInPlace) {
    Bytes bytes = {0xB0, 0x02, 0x68, 0x94};
    // Source and target are the same four bytes, so a converter has to take in all it needs before
    // it writes. Here 0x94 becomes 0x49 and the other three bytes stay as they are.
    qfile::MbfToIeee(bytes.data(), bytes.data());
    EXPECT_EQ(std::bit_cast<float>(qfile::LoadU32Le(bytes.data())), 950315.0F);
    qfile::IeeeToMbf(bytes.data(), bytes.data());
    EXPECT_EQ(bytes, (Bytes{0xB0, 0x02, 0x68, 0x94}));
}

TEST(Mbf, EveryExponentFrom3To255RoundTripsItsBytes) {
    const std::array<std::uint32_t, 6> mantissas = {0x000000, 0x000001, 0x2A5050,
                                                    0x400000, 0x7FFFFF, 0x123456};
    // The IEEE exponent field is the MBF exponent less 2. Exponent 3 gives field 1, the smallest
    // normal one, while 1 and 2 would fall below the normal range.
    for (int exponent = 3; exponent <= 255; ++exponent) {
        for (std::uint32_t mantissa : mantissas) {
            for (std::uint8_t sign : {std::uint8_t{0}, std::uint8_t{0x80}}) {
                const Bytes stored = {static_cast<std::uint8_t>(mantissa & 0xFF),
                                      static_cast<std::uint8_t>((mantissa >> 8) & 0xFF),
                                      static_cast<std::uint8_t>(sign | (mantissa >> 16)),
                                      static_cast<std::uint8_t>(exponent)};
                Bytes ieee{};
                qfile::MbfToIeee(stored.data(), ieee.data());
                Bytes back{};
                qfile::IeeeToMbf(ieee.data(), back.data());
                ASSERT_EQ(back, stored) << "exponent " << exponent << " mantissa " << mantissa;
            }
        }
    }
}

TEST(Mbf, ValuesMatchTheirMeaning) {
    // 1.mantissa * 2^(m3 - 129): exponent 0x80 is one half, 0x82 is two.
    EXPECT_EQ(FromMbf({0x00, 0x00, 0x00, 0x80}), 0.5F);
    EXPECT_EQ(FromMbf({0x00, 0x00, 0x00, 0x82}), 2.0F);
    // The top mantissa bit, 0x40, adds one half: 1.5 * 2^(130 - 129) = 3. Bit 0x80 of the same
    // byte is the sign, so 0xC0 gives -3.
    EXPECT_EQ(FromMbf({0x00, 0x00, 0x40, 0x82}), 3.0F);
    EXPECT_EQ(FromMbf({0x00, 0x00, 0xC0, 0x82}), -3.0F);
}

}  // namespace

#include "tests/support/portfolio_fixture.h"

namespace {

TEST(Mbf, AgreesWithTheFixtureEncoder) {
    const float values[] = {0.125F,  3.14159F,  -2.5e-3F, 12.75F, 15300.0F,
                            1.0e20F, -7.0e-20F, 65534.0F, 101.01F};
    for (float value : values) {
        EXPECT_EQ(ToMbf(value), fixtures::EncodeMbf(value)) << value;
        EXPECT_EQ(FromMbf(fixtures::EncodeMbf(value)), value) << value;
    }
}

}  // namespace
