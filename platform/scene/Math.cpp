#include "platform/scene/Math.h"

#include <algorithm>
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

float LargestStretch(const Matrix& m) {
    // The largest eigenvalue of G = A^T A, A the matrix with columns right, up, at, by the
    // closed form for symmetric 3 x 3 matrices; its square root is the largest stretch.
    const double a[3][3] = {
        {m.right.x, m.up.x, m.at.x}, {m.right.y, m.up.y, m.at.y}, {m.right.z, m.up.z, m.at.z}};
    double g[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            g[i][j] = a[0][i] * a[0][j] + a[1][i] * a[1][j] + a[2][i] * a[2][j];
        }
    }
    double off = g[0][1] * g[0][1] + g[0][2] * g[0][2] + g[1][2] * g[1][2];
    double largest = 0.0;
    if (off == 0.0) {
        largest = std::max({g[0][0], g[1][1], g[2][2]});
    } else {
        double q = (g[0][0] + g[1][1] + g[2][2]) / 3.0;
        double p2 = (g[0][0] - q) * (g[0][0] - q) + (g[1][1] - q) * (g[1][1] - q) +
                    (g[2][2] - q) * (g[2][2] - q) + 2.0 * off;
        double p = std::sqrt(p2 / 6.0);
        double b[3][3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                b[i][j] = (g[i][j] - (i == j ? q : 0.0)) / p;
            }
        }
        double det = b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) -
                     b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) +
                     b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]);
        double phi = std::acos(std::clamp(det / 2.0, -1.0, 1.0)) / 3.0;
        largest = q + 2.0 * p * std::cos(phi);
    }
    return static_cast<float>(std::sqrt(std::max(largest, 0.0)));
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
