// The RD correction library the RD projection asks for by name,
// "RDNAPTRANS2004.dll". It is resolved inside the process only: the stand-in
// registered here is what a bare library name finds (the file system and
// the loader's search path are never looked at). No RD correction data are
// shipped, so the stand-in exports no correction functions and the RD
// projection gives pseudo-RD coordinates. A correction of the project's own
// comes in by registering a module with the exports below under the same
// name (RegisterInProcessModule), which replaces the stand-in.
#pragma once

#include "platform/win32/Types.h"

inline constexpr const char* kRdnapTrans2004Library = "RDNAPTRANS2004.dll";

// The exports' names.
inline constexpr const char* kTransformBessel2Rd = "TransformBESSEL2RD";
inline constexpr const char* kTransformRd2Bessel = "TransformRD2BESSEL";
inline constexpr const char* kTransformPseudoRd2Rd = "TransformPSEUDORD2RD";
inline constexpr const char* kTransformRd2PseudoRd = "TransformRD2PSEUDORD";

// Easting x and northing y in metres in, the corrected pair out (the caller
// sets the outputs to the inputs first); the result is not looked at.
using RdCorrectionFunction = int (*)(double x, double y, double* xOut, double* yOut);

// Registers the stand-in once per process; later calls do nothing, so a
// module registered afterwards under the library's name stays.
void EnsureRdnapTrans2004Registered();
