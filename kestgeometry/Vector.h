#pragma once
// Vector: a point or direction in engine space (x to the right, y ahead, z up).
//
// A small value type: three floats, copyable, no allocation. Every operation forms its sums,
// products and roots in double and stores the result back as float, so that results match the
// engine's reference figures to the last float bit wherever the float inputs allow.
//
// Thread safety: none needed; a Vector is a plain value.

#include <string>

class Matrix44;

class Vector {
public:
    Vector() = default;
    Vector(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    // The cross product this x b.
    Vector Cross(const Vector& b) const;
    // Every component multiplied by 1 / s. s = 0 gives infinities, or not-a-number components
    // for a zero component.
    Vector Divide(float s) const;
    // The point transformed by m as a column vector: the upper 3 x 4 part of m, with the
    // translation in elements 3, 7 and 11. The fourth row is not used.
    Vector Transform(const Matrix44& m) const;
    // "(x, y, z)" with each component written as "%f".
    std::string ToText() const;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
