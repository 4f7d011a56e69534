#pragma once
// Splines: uniform cubic B-splines over control points, open (type 1) or closed into a loop
// (type 2). Parameters run from 0 to 1 over the whole curve; on a closed loop a parameter
// outside 0..1 wraps round (1.25 is 0.25), on an open one it is held at the ends.
//
// Ownership: the caller owns a spline it creates or reads. Thread safety: the game core's
// thread only.

#include "platform/scene/Math.h"

#include <string>
#include <vector>

namespace platform::scene {

class Stream;

constexpr int kSplineOpenLoop = 1;
constexpr int kSplineClosedLoop = 2;
// The path kinds of FindMatrix: the curve itself, smoothly oriented.
constexpr int kSplinePathSmooth = 10;

class Spline {
public:
    // Null for an unknown type or fewer than 4 control points on an open loop (3 on a closed).
    static Spline* Create(int type, const std::vector<Vector3>& points);

    int GetType() const { return type_; }
    int NumControlPoints() const { return static_cast<int>(points_.size()); }
    // False for an index outside 0..NumControlPoints() - 1.
    bool GetControlPoint(int index, Vector3* point) const;
    bool SetControlPoint(int index, Vector3 point);

    Vector3 FindPosition(float parameter) const;
    Vector3 FindTangent(float parameter) const;
    // The frame along the path at the parameter: pos on the curve, at along the curve,
    // right = up x at and up = at x right, both normalised. False for an unknown path kind.
    bool FindMatrix(int pathKind, float parameter, Vector3 up, Matrix* matrix) const;

private:
    Spline(int type, std::vector<Vector3> points) : type_(type), points_(std::move(points)) {}
    // The segment and local parameter for a curve parameter.
    void Locate(float parameter, int* segment, float* local) const;
    Vector3 Point(int i) const;
    int type_;
    std::vector<Vector3> points_;
};

// Reads the first spline chunk of the stream; null when there is none or it is malformed.
Spline* ReadSpline(Stream* stream);
// Reads a spline file (the name resolved as file names are).
Spline* ReadSplineFile(const std::string& name);
bool WriteSpline(const Spline& spline, Stream* stream);

} // namespace platform::scene
