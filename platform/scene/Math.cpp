#include "platform/scene/Math.h"

#include <cmath>
#include <numbers>

namespace platform::scene {

float Length(Vector3 v) {
    return std::sqrt(Dot(v, v));
}

float Normalize(Vector3* v) {
    float length = Length(*v);
    if (length > 0.0f) {
        *v = *v * (1.0f / length);
    }
    return length;
}

Vector3 Normalized(Vector3 v) {
    Normalize(&v);
    return v;
}

float Length2D(Vector2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

Vector3 TransformVector(Vector3 v, const Matrix& m) {
    return v.x * m.right + v.y * m.up + v.z * m.at;
}

Vector3 TransformPoint(Vector3 p, const Matrix& m) {
    return TransformVector(p, m) + m.pos;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
    return {TransformVector(a.right, b), TransformVector(a.up, b), TransformVector(a.at, b),
            TransformPoint(a.pos, b)};
}

bool Invert(const Matrix& m, Matrix* out) {
    // The rows of the 3 x 3 part are right, up and at; its inverse is the adjugate over the
    // determinant, and the inverse translation maps pos back to the origin.
    Vector3 c0 = Cross(m.up, m.at);
    float det = Dot(m.right, c0);
    if (std::fabs(det) < 1e-12f) {
        return false;
    }
    float s = 1.0f / det;
    Vector3 c1 = Cross(m.at, m.right);
    Vector3 c2 = Cross(m.right, m.up);
    Matrix inv;
    inv.right = Vector3{c0.x, c1.x, c2.x} * s;
    inv.up = Vector3{c0.y, c1.y, c2.y} * s;
    inv.at = Vector3{c0.z, c1.z, c2.z} * s;
    inv.pos = -TransformVector(m.pos, inv);
    *out = inv;
    return true;
}

Matrix RotationMatrix(Vector3 axis, float degrees) {
    Vector3 u = Normalized(axis);
    double radians = static_cast<double>(degrees) * std::numbers::pi / 180.0;
    float c = static_cast<float>(std::cos(radians));
    float s = static_cast<float>(std::sin(radians));
    // Rodrigues: each basis vector e rotates to e cos + (u x e) sin + u (u . e)(1 - cos).
    auto rotate = [&](Vector3 e) { return e * c + Cross(u, e) * s + u * (Dot(u, e) * (1.0f - c)); };
    Matrix r;
    r.right = rotate({1.0f, 0.0f, 0.0f});
    r.up = rotate({0.0f, 1.0f, 0.0f});
    r.at = rotate({0.0f, 0.0f, 1.0f});
    return r;
}

void TransformMatrix(Matrix* m, const Matrix& t, CombineOp op) {
    switch (op) {
    case CombineOp::Replace:
        *m = t;
        return;
    case CombineOp::Precombine:
        *m = Multiply(t, *m);
        return;
    case CombineOp::Postcombine:
        *m = Multiply(*m, t);
        return;
    }
}

void RotateMatrix(Matrix* m, Vector3 axis, float degrees, CombineOp op) {
    TransformMatrix(m, RotationMatrix(axis, degrees), op);
}

void TranslateMatrix(Matrix* m, Vector3 offset, CombineOp op) {
    Matrix t;
    t.pos = offset;
    TransformMatrix(m, t, op);
}

} // namespace platform::scene
