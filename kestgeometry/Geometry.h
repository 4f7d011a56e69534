#pragma once
// The geometry library: Vector, Polar and Matrix44, and the free functions on vectors.

#include "kestgeometry/Matrix44.h"
#include "kestgeometry/Polar.h"
#include "kestgeometry/Vector.h"

// sqrt (x^2 + y^2 + z^2), summed in double.
float Length(const Vector& v);
// v := v / Length (v). A zero vector gives components that are not numbers, so callers pass
// vectors of non-zero length.
void Normalize(Vector& v);
