/*
 * Implements the vector operations, each returning a new value and leaving its operands unchanged.
 */
#include "kestgeometry/Vector.h"

#include "kestgeometry/Matrix44.h"
#include "util/str.h"

Vector Vector::Cross(const Vector& b) const {
    // Products of two floats are exact in double, so each component is rounded once.
    const double ax = x, ay = y, az = z;
    return {static_cast<float>(ay * b.z - az * b.y), static_cast<float>(az * b.x - ax * b.z),
            static_cast<float>(ax * b.y - ay * b.x)};
}

Vector Vector::Divide(float s) const {
    // One reciprocal serves all three components, kept in double so that its rounding stays well
    // below float precision.
    const double inverse = 1.0 / static_cast<double>(s);
    return {static_cast<float>(x * inverse), static_cast<float>(y * inverse),
            static_cast<float>(z * inverse)};
}

Vector Vector::Transform(const Matrix44& m) const {
    // An identity matrix with 5 in element 3 takes (1, 2, 3) to (6, 2, 3).
    const float* e = m.GetData();
    const double px = x, py = y, pz = z;
    return {static_cast<float>(e[0] * px + e[1] * py + e[2] * pz + e[3]),
            static_cast<float>(e[4] * px + e[5] * py + e[6] * pz + e[7]),
            static_cast<float>(e[8] * px + e[9] * py + e[10] * pz + e[11])};
}

std::string Vector::ToText() const {
    std::string text;
    // "%f" writes six decimals, so 1.5 becomes 1.500000.
    FormatString(text, "(%f, %f, %f)", static_cast<double>(x), static_cast<double>(y),
                 static_cast<double>(z));
    return text;
}
