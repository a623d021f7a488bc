// Turning the basis rows: plane rotations in polar form with a thousandths tolerance.
#pragma once

#include "view3d/view_state.h"

// Turns (A, B) by Angle from the A axis towards the B axis, keeping its length. A first
// component below 0.0005 in magnitude counts as zero, so the pair snaps onto the B axis.
void RotatePair(float& A, float& B, float Angle);

// Turns V by SpinZ in (V0, V1), then SpinX in (V1, V2), then SpinY in (V2, V0).
void SpinVector(const View& State, Row3& V);

// The same two, worked out in the extended type Real: SoftExtended, or long double where it is
// the x87 format. The two above are these for Extended.
template <class Real>
void RotatePairIn(float& A, float& B, float Angle);
template <class Real>
void SpinVectorIn(const View& State, Row3& V);
