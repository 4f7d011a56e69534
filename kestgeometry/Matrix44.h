#pragma once
// Matrix44: a 4 x 4 matrix of floats in row-major order, element 4 * row + column.
//
// Points are column vectors, so a transform's translation sits in elements 3, 7 and 11
// (Vector::Transform). A small value type: copyable, no allocation. Products are summed in double
// and stored back as float.
//
// Thread safety: none needed; a Matrix44 is a plain value.

#include <array>

class Matrix44 {
public:
    // The identity.
    Matrix44();
    // The 16 elements in row-major order.
    explicit Matrix44(const std::array<float, 16>& elements) : elements_(elements) {}

    // The product this x b: element (i, j) is the sum over k of this(i, k) x b(k, j).
    Matrix44 Multiply(const Matrix44& b) const;
    // Transposes in place.
    void Transpose();
    // The 16 elements, row-major.
    float* GetData() { return elements_.data(); }
    const float* GetData() const { return elements_.data(); }

private:
    std::array<float, 16> elements_;
};
