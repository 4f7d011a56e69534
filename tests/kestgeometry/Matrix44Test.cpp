/*
 * Checks the 4x4 matrix: its default value, multiplication, in-place transposition and copying.
 * Elements are passed and read back as sixteen numbers, row after row, so element i sits in row i
 * / 4 and column i % 4. Expected values are literal tables or follow from algebra, as with a
 * rotation that its transpose undoes.
 */
#include "kestgeometry/Matrix44.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A right-handed turn of angleRad about z followed by one about x (Rz x Rx).
Matrix44 Rotation(double zRad, double xRad) {
    const float cz = static_cast<float>(std::cos(zRad)), sz = static_cast<float>(std::sin(zRad));
    const float cx = static_cast<float>(std::cos(xRad)), sx = static_cast<float>(std::sin(xRad));
    const Matrix44 rz({cz, -sz, 0, 0, sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const Matrix44 rx({1, 0, 0, 0, 0, cx, -sx, 0, 0, sx, cx, 0, 0, 0, 0, 1});
    return rz.Multiply(rx);
}

// The diagonal of a 4x4 array stored row by row lies at indices 0, 5, 10 and 15, the multiples of
// 5. A tolerance of 0 demands exact equality.
void ExpectIdentity(const Matrix44& m, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m.GetData()[i], i % 5 == 0 ? 1.0f : 0.0f, tolerance) << "element " << i;
    }
}

TEST(Matrix44Test, DefaultIsTheIdentity) {
    ExpectIdentity(Matrix44(), 0.0f);
}

TEST(Matrix44Test, MultiplySumsRowsByColumns) {
    const Matrix44 a({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const Matrix44 b({16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
    const float expected[16] = {80,  70,  60,  50,  240, 214, 188, 162,
                                400, 358, 316, 274, 560, 502, 444, 386};
    // Element 0 is 1*16 + 2*12 + 3*8 + 4*4 = 80. With the operands swapped it would be 386, so the
    // table also fixes their order.
    const Matrix44 product = a.Multiply(b);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(product.GetData()[i], expected[i]) << "element " << i;
    }
    ExpectIdentity(Matrix44().Multiply(Matrix44()), 0.0f);
}

TEST(Matrix44Test, RotationTimesItsTransposeIsTheIdentity) {
    const double anglesRad[][2] = {{0.5, 0.0}, {0.7, -1.2}, {3.0, 2.0}, {-2.5, 0.1}};
    for (const auto& angles : anglesRad) {
        const Matrix44 rotation = Rotation(angles[0], angles[1]);
        // Transpose changes the matrix it is called on, so a copy keeps the rotation for the
        // products.
        Matrix44 transposed = rotation;
        transposed.Transpose();
        ExpectIdentity(rotation.Multiply(transposed), 1e-6f);
        ExpectIdentity(transposed.Multiply(rotation), 1e-6f);
    }
}

TEST(Matrix44Test, TransposeSwapsAcrossTheDiagonalInPlace) {
    Matrix44 m({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    m.Transpose();
    const float expected[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m.GetData()[i], expected[i]) << "element " << i;
    }
}

TEST(Matrix44Test, CopiesAreIndependent) {
    Matrix44 original({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    Matrix44 copy(original);
    copy.GetData()[3] = 99;
    EXPECT_EQ(original.GetData()[3], 3.0f);
    EXPECT_EQ(copy.GetData()[3], 99.0f);
}

} // namespace
