#pragma once
// Vectors and matrices of the scene kit.
//
// A Matrix holds the axes of a local space and its origin in the parent space: a local point
// (x, y, z) lands at x * right + y * up + z * at + pos. Matrices compose as "first A, then B"
// (Multiply(a, b)). The kit is right-handed: rotating (0, 0, 1) by h degrees about y gives
// (sin h, 0, cos h). Angles at this interface are degrees.
//
// Value types; no thread restrictions.

#include <cstdint>

namespace platform::scene {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

constexpr Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3 operator-(Vector3 a) {
    return {-a.x, -a.y, -a.z};
}
constexpr Vector3 operator*(Vector3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
constexpr Vector3 operator*(float s, Vector3 a) {
    return a * s;
}
constexpr bool operator==(Vector3 a, Vector3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
constexpr float Dot(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(Vector3 v);
// Normalises v in place and answers its former length; a zero vector stays zero.
float Normalize(Vector3* v);
Vector3 Normalized(Vector3 v);
// Length of a 2D vector (the footsteps measure ground-plane distances with it).
float Length2D(Vector2 v);

// How a new transformation meets the matrix it is applied to.
enum class CombineOp {
    Replace,     // the matrix becomes the transformation
    Precombine,  // the transformation comes first, in the matrix's own axes ("before")
    Postcombine, // the transformation comes after the matrix, in the parent's axes ("after")
};

struct Matrix {
    Vector3 right{1.0f, 0.0f, 0.0f};
    Vector3 up{0.0f, 1.0f, 0.0f};
    Vector3 at{0.0f, 0.0f, 1.0f};
    Vector3 pos{0.0f, 0.0f, 0.0f};
};

// Maps a local point through the matrix (rotation and translation).
Vector3 TransformPoint(Vector3 p, const Matrix& m);
// Maps a local direction through the matrix (rotation only).
Vector3 TransformVector(Vector3 v, const Matrix& m);
// The matrix that applies a first, then b.
Matrix Multiply(const Matrix& a, const Matrix& b);
// The inverse of an affine matrix; false when its axes are degenerate (then *out is unchanged).
bool Invert(const Matrix& m, Matrix* out);
// How much the matrix lengthens a direction at most (the largest singular value of its axes),
// so that a sphere of radius r maps into one of radius r times this; computed in double.
float LargestStretch(const Matrix& m);
// The rotation by degrees about axis (normalised here), right-handed.
Matrix RotationMatrix(Vector3 axis, float degrees);
void RotateMatrix(Matrix* m, Vector3 axis, float degrees, CombineOp op);
void TranslateMatrix(Matrix* m, Vector3 offset, CombineOp op);
void TransformMatrix(Matrix* m, const Matrix& t, CombineOp op);

// An axis-aligned box: sup holds the largest coordinates, inf the smallest.
struct BBox {
    Vector3 sup;
    Vector3 inf;
};

// A colour of four bytes.
struct Rgba {
    std::uint8_t red = 255;
    std::uint8_t green = 255;
    std::uint8_t blue = 255;
    std::uint8_t alpha = 255;
};
constexpr bool operator==(Rgba a, Rgba b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// A colour of four floats in 0..1.
struct RgbaReal {
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;
};

} // namespace platform::scene
