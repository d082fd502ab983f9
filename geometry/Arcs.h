#pragma once
// Arcs and circles in the plane. Signed radius r: positive clockwise (centre to the
// right of the direction of travel), negative anticlockwise, 0 straight. Headings
// and bearings in degrees unless stated.

#include <cstdint>

// --- Arc measures --------------------------------------------------------------------

// Arc length for the chord P0 P1; the chord itself for r 0 or NaN or a chord longer
// than the diameter.
double ArcLength(double x0, double y0, double x1, double y1, double r);
// No range check: a chord longer than the diameter gives NaN.
double ArcLengthUnchecked(double x0, double y0, double x1, double y1, double r);
double ArcLength3D(double x0, double y0, double z0, double x1, double y1, double z1, double r);
double ArcLength3DFromDelta(double dx, double dy, double dz, double r);
double ArcSagitta(double x0, double y0, double x1, double y1, double r);
double ArcSagittaFromDelta(double dx, double dy, double r);
// Chord and chord bearing of an arc of length L turning from heading h0 to h1;
// returns the chord.
double ArcChord(double length, double h0, double h1, double* chord, double* chordBearing);
// Step angle in degrees that densifies the arc from bearing b0 to b1 into at least
// minSteps steps no longer than longestStep.
double ArcStepAngle(double b0, double b1, const double* r, int32_t minSteps, double longestStep);

// --- Centres, midpoints and bearings ---------------------------------------------------

void ArcCentre(const double* x0, const double* y0, const double* x1, const double* y1,
               const double* r, double* cx, double* cy, bool fromStart);
// Midpoint of the arc; returns the chord bearing in radians in [0, 2 pi).
double ArcMidpoint(double x0, double y0, double x1, double y1, double r, double* mx, double* my);
// Radius of the circle through three points; -1.0 (outputs untouched) when collinear.
double CircleThrough3Points(double x0, double y0, double x1, double y1, double x2, double y2,
                            double* cx, double* cy);
// Bearings b0 <= b1 from the centre spanning the smaller arc clockwise from b0;
// returns 1 when the two points were exchanged.
int ArcBearings(const double* x0, const double* y0, const double* x1, const double* y1,
                const double* cx, const double* cy, double* b0, double* b1);
// Bisector of the corner where segment P0 P1 meets P2 P3 (P1 == P2 exactly), on the
// right-hand side of the second segment; -1.0 when the segments do not meet.
double VertexBisectorBearing(double x0, double y0, double x1, double y1, double x2, double y2,
                             double x3, double y3);

// --- End points and dead reckoning ----------------------------------------------------

void ArcEndPoint(double x0, double y0, double length, double h0, double h1, double* x, double* y);
void ArcEndPointOffset(double x0, double y0, double offset, double length, double h0, double h1,
                       double* x, double* y);
void ArcPointBetweenOffsets(double x0, double y0, double o0, double a0, double o1, double a1,
                            double h0, double h1, double* x, double* y);
// Moves (x, y) at speed v from heading h turning w degrees per time unit for t time
// units; false, nothing moved, when t or v is 0.
bool DeadReckonArc(double* x, double* y, double v, double h, double w, double t);
bool DeadReckonArcScaled(double* x, double* y, double v, double h, double w, double sx, double sy,
                         double t);

// --- Sections and circles ----------------------------------------------------------------

// Position of P against the section P0 -> P1 of radius r; returns along.
double PositionAgainstSegment(double x0, double y0, double x1, double y1, double r, double x,
                              double y, double* along, double* remaining, double* offset,
                              double* length, double* bearing);
// Point at chainage k on the section P0 (k0) -> P1 (k1); returns the tangent bearing
// there in radians in [0, 2 pi).
double PointAtChainage(double k, double x0, double y0, double k0, double x1, double y1, double k1,
                       double r, double* x, double* y);
// Infinite line P0 P1 against a circle; returns the number of points (outputs may
// be null).
int LineCircleIntersect(double x0, double y0, double x1, double y1, double cx, double cy, double r,
                        double* xa, double* ya, double* xb, double* yb);
// The special cases of a line against an arc: the line through one of the arc's end
// bearings or through the centre. Returns 1 with the point, else 0.
int ArcSegmentIntersect(double r, double b0, double b1, double cx, double cy, double x0, double y0,
                        double x1, double y1, double* x, double* y, int* quadrant);
bool IsOnArcSide(int quadrant, double x0, double y0, double x1, double y1, double x2, double y2);
