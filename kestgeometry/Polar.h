#pragma once
// Polar: the azimuth, elevation and distance of a listener-space position, as the HRTF renderers
// take them.
//
// Listener space has x to the right, y ahead and z up. Azimuth runs from 0 straight ahead,
// positive to the left (pi/2 left, -pi/2 right) to pi straight behind; elevation from -pi/2 below
// to +pi/2 above; both in radians. The conversion is formed in double and stored as float.
//
// Thread safety: none needed; a Polar is a plain value.

class Vector;

class Polar {
public:
    // (0, 0, 0).
    Polar() = default;
    // The polar form of v. The origin gives (0, 0, 0); a point on the z axis has azimuth 0 and
    // elevation +-pi/2; a point with |z| below 1e-7 has elevation 0.
    explicit Polar(const Vector& v);

    float azimuth = 0.0f;   // radians, positive to the left
    float elevation = 0.0f; // radians, positive upward
    float distance = 0.0f;  // engine units
};
