/*
 * Evaluates uniform cubic B-splines: Locate turns a curve parameter into a segment and a local
 * parameter u, and four neighbouring control points are then blended with weights in u.
 * FindPosition and FindTangent both take this path, and FindMatrix builds a frame from their
 * results. The evaluators rely on the type and point count checked in Create and do not check them
 * again.
 */
#include "platform/scene/Spline.h"

#include "platform/scene/Stream.h"

#include <cmath>

namespace platform::scene {

Spline* Spline::Create(int type, const std::vector<Vector3>& points) {
    // An open curve has n - 3 segments, so four points give the first one; a loop reuses its
    // points by wrapping.
    std::size_t minimum = type == kSplineClosedLoop ? 3 : 4;
    if ((type != kSplineOpenLoop && type != kSplineClosedLoop) || points.size() < minimum) {
        return nullptr;
    }
    return new Spline(type, points);
}

bool Spline::GetControlPoint(int index, Vector3* point) const {
    if (index < 0 || index >= NumControlPoints() || point == nullptr) {
        return false;
    }
    *point = points_[static_cast<std::size_t>(index)];
    return true;
}

bool Spline::SetControlPoint(int index, Vector3 point) {
    if (index < 0 || index >= NumControlPoints()) {
        return false;
    }
    points_[static_cast<std::size_t>(index)] = point;
    return true;
}

Vector3 Spline::Point(int i) const {
    int n = NumControlPoints();
    // The remainder keeps the sign of i, hence the added n: with 5 points, -1 gives 4 and 5 gives
    // 0.
    return points_[static_cast<std::size_t>(((i % n) + n) % n)];
}

void Spline::Locate(float parameter, int* segment, float* local) const {
    int n = NumControlPoints();
    int segments = type_ == kSplineClosedLoop ? n : n - 3;
    double t = parameter;
    if (type_ == kSplineClosedLoop) {
        t -= std::floor(t);
    } else {
        t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
    }
    // An open curve of 6 points has 3 segments: parameter 0.5 scales to 1.5, which is segment 1 at
    // local 0.5.
    double scaled = t * segments;
    int s = static_cast<int>(std::floor(scaled));
    // Parameter 1 on an open curve lands one past the last segment; it becomes the last segment at
    // local 1.
    if (s >= segments) {
        s = segments - 1;
    }
    *segment = s;
    *local = static_cast<float>(scaled - s);
}

Vector3 Spline::FindPosition(float parameter) const {
    int s = 0;
    float u = 0.0f;
    Locate(parameter, &s, &u);
    // A closed loop's segment s runs between points s and s + 1; an open one's between s + 1
    // and s + 2, so that its first and last points only steer the ends.
    int first = type_ == kSplineClosedLoop ? s - 1 : s;
    float v = 1.0f - u;
    // The weights sum to 1; at u = 0 they are 1/6, 4/6, 1/6 and 0, so the curve generally passes
    // near its control points, not through them.
    float b0 = v * v * v / 6.0f;
    float b1 = (3.0f * u * u * u - 6.0f * u * u + 4.0f) / 6.0f;
    float b2 = (-3.0f * u * u * u + 3.0f * u * u + 3.0f * u + 1.0f) / 6.0f;
    float b3 = u * u * u / 6.0f;
    return Point(first) * b0 + Point(first + 1) * b1 + Point(first + 2) * b2 +
           Point(first + 3) * b3;
}

Vector3 Spline::FindTangent(float parameter) const {
    int s = 0;
    float u = 0.0f;
    Locate(parameter, &s, &u);
    int first = type_ == kSplineClosedLoop ? s - 1 : s;
    float v = 1.0f - u;
    // Derivatives of the position weights by u, not by the whole curve's parameter, so the
    // tangent's length is per segment.
    float d0 = -v * v / 2.0f;
    float d1 = (3.0f * u * u - 4.0f * u) / 2.0f;
    float d2 = (-3.0f * u * u + 2.0f * u + 1.0f) / 2.0f;
    float d3 = u * u / 2.0f;
    return Point(first) * d0 + Point(first + 1) * d1 + Point(first + 2) * d2 +
           Point(first + 3) * d3;
}

bool Spline::FindMatrix(int pathKind, float parameter, Vector3 up, Matrix* matrix) const {
    if (pathKind != kSplinePathSmooth || matrix == nullptr) {
        return false;
    }
    Vector3 at = FindTangent(parameter);
    if (Normalize(&at) == 0.0f) {
        at = {0.0f, 0.0f, 1.0f};
    }
    Vector3 right = Cross(up, at);
    if (Normalize(&right) == 0.0f) {
        // The path runs along the up vector; any right angle to it will do.
        right = Normalized(Cross({1.0f, 0.0f, 0.0f}, at));
    }
    matrix->right = right;
    // The caller's up need not be perpendicular to the path, so it is rebuilt from at and right.
    matrix->up = Normalized(Cross(at, right));
    matrix->at = at;
    matrix->pos = FindPosition(parameter);
    return true;
}

Spline* ReadSplineFile(const std::string& name) {
    Stream* stream = Stream::OpenFile(name, StreamAccess::Read);
    if (stream == nullptr) {
        return nullptr;
    }
    Spline* spline = ReadSpline(stream);
    Stream::Close(stream);
    return spline;
}

} // namespace platform::scene
