#pragma once
// Plane points, lines and intersections. x easting, y northing, bearings clockwise
// from north in degrees; outputs are pointers.

// --- Rotations, offsets and points at a distance -------------------------------------

void RotateQuarterClockwise(double* x, double* y);     // (x, y) -> (y, -x)
void RotateQuarterAnticlockwise(double* x, double* y); // (x, y) -> (-y, x)
void RotateHalf(double* x, double* y);                 // (x, y) -> (-x, -y)
// Anticlockwise in the mathematical sense by angle degrees.
void RotateByAngle(double* x, double* y, double angle);
// Moves (x, y) by distance * factor along bearing; false, nothing moved, when the
// distance or the factor is 0.
bool OffsetByBearing(double* x, double* y, double distance, double bearing, double factor);
// As OffsetByBearing with the east move divided by sx and the north move by sy
// (metres into the units of x and y); false also when abs(sx) or abs(sy) < 0.001.
bool OffsetByBearingScaled(double* x, double* y, double distance, double bearing, double sx,
                           double sy, double factor);
void PolarToPoint(double x, double y, double distance, double bearing, double* xOut, double* yOut);
void PolarToPoint3D(double x, double y, double z, double distance, double bearing, double elevation,
                    double* xOut, double* yOut, double* zOut);
// Local offset (dx to the right, dy ahead) turned clockwise by angle and added.
void RotateOffset(double x0, double y0, double dx, double dy, double angle, double* x, double* y);
void TransformOffset(double x0, double y0, double xr, double yr, double x, double y, double angle,
                     double* xOut, double* yOut);

// --- Lengths, sides and projections ------------------------------------------------

double Length2D(double dx, double dy);
double Length3D(double dx, double dy, double dz);
// The first three arguments are not read.
double DistanceFromOrigin(double unused0, double unused1, double unused2, double x, double y);
// 1 right of the direction P0 -> P1, -1 left, 0 within 1e-10.
int SideOfLine(double x0, double y0, double x1, double y1, double x, double y);
// 1 left, -1 right, 0 within tolerance (the opposite sign of SideOfLine).
int SideOfLineTol(double x0, double y0, double x1, double y1, double x, double y, double tolerance);
// Parameter of the foot of P on P0 -> P1 (0 at P0, 1 at P1), snapped within 1e-10.
double ProjectionParameter(double x0, double y0, double x1, double y1, double x, double y);
bool PointInTriangle(double x, double y, double ax, double ay, double bx, double by, double cx,
                     double cy, bool strict);
// Distance from the infinite line P0 P1, positive to the right.
double SignedOffsetFromLine(double x0, double y0, double x1, double y1, double x, double y);
// Speed from a move over dt seconds, a time difference across midnight allowed for.
double SpeedFromDelta(double dx, double dy, double dt);
double AlongTrackDifference(double b1, double d1, double b2, double d2, double referenceBearing);

// --- Intersections (outputs cleared to 0 first) ----------------------------------------

bool LinesIntersectByBearing(double x0, double y0, double b0, double x1, double y1, double b1,
                             double* x, double* y);
bool LinesIntersect(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                    double y3, double* x, double* y);
// x and y may be null.
bool LinesIntersectByPoints(double x0, double y0, double x1, double y1, double x2, double y2,
                            double x3, double y3, double* x, double* y);
bool SegmentsIntersectStrict(double x0, double y0, double x1, double y1, double x2, double y2,
                             double x3, double y3, double* x, double* y);
// The segment P0 P1 against the line P2 P3; eastward is 1 when the segment's bearing
// lies in [0, 180], else 0.
bool SegmentLineIntersect(double x0, double y0, double x1, double y1, double x2, double y2,
                          double x3, double y3, double* x, double* y, int* eastward);

// --- Closest approach and sensor offsets ------------------------------------------------

// Closest point of approach of two points moving in straight lines; returns t.
double ClosestApproach(double x0, double y0, double speed0, double course0, double x1, double y1,
                       double speed1, double course1, double* t, double* distance, double* xa,
                       double* ya, double* xb, double* yb);
void OffsetFromLineFoot(double x0, double y0, double d1, double b1, double b2, double rot,
                        double d2, double b3, double* distance, double* bearing, bool absolute);
void OffsetFromLinePoint(double x0, double y0, double d1, double b1, double b2, double rot,
                         double d2, double* distance, double* bearing, bool absolute);
void OffsetBetweenPolarPoints(double d1, double b1, double b2, double rot, double d2, double b3,
                              double* distance, double* bearing, bool absolute);
