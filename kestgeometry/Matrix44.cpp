/*
 * Multiplies and transposes 4 x 4 matrices by direct index arithmetic.
 */
#include "kestgeometry/Matrix44.h"

#include <utility>

Matrix44::Matrix44() : elements_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

Matrix44 Matrix44::Multiply(const Matrix44& b) const {
    // Collected apart from both operands, so a matrix can be multiplied by itself.
    std::array<float, 16> product{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += static_cast<double>(elements_[4 * row + k]) * b.elements_[4 * k + column];
            }
            product[4 * row + column] = static_cast<float>(sum);
        }
    }
    return Matrix44(product);
}

void Matrix44::Transpose() {
    for (int row = 0; row < 4; ++row) {
        // Starting right of the diagonal swaps each pair once; starting at 0 would swap it back.
        for (int column = row + 1; column < 4; ++column) {
            std::swap(elements_[4 * row + column], elements_[4 * column + row]);
        }
    }
}
