// Geodetic kernels shared by the projection and datum classes: UTM zone
// rules, the packed sexagesimal angle of the datum-shift list, angle
// normalisation, the direct and inverse geodesic problems (Bessel's method
// on the auxiliary sphere, series of up to 20 terms, at most 25
// iterations), their counterparts on the unit sphere, the crossing of two
// geodesics, and small covariance propagations.
//
// Angles are radians unless a name says degrees; distances are in the unit
// of the ellipsoid's axes. Accuracy: against GeographicLib, 0.1 mm and 1e-9
// rad on the earth ellipsoids for pairs that are not nearly antipodal; a
// nearly antipodal inverse ends after its 25 iterations with finite values
// that may be off by kilometres.
#pragma once

class CDatumEllipsoid;
class CGeographicCoord;

// -999 when the meridian is no UTM central meridian (0.001 degrees slack);
// meridians from 183 to 357 give zones 61 to 90.
int UtmZoneFromCentralMeridian(double centralMeridianDegrees);
// -999.0 unless 1 <= zone <= 60.
double CentralMeridianOfUtmZone(int zone);
// DD.MMSSsss to degrees; a negative angle has every part negative.
double PackedDmsToDegrees(double packed);
// Into [0, 2 pi) and (-pi, pi] for angles within one turn of the window.
double NormalizeAngleTwoPi(double angle);
double NormalizeAnglePi(double angle);

// Azimuths come back in [0, 2 pi); azimuth21 at point 2 points back to 1.
void GeodesicInverse(const CDatumEllipsoid& ellipsoid, double phi1, double lambda1, double phi2, double lambda2,
                     double tolerance, double& distance, double& azimuth12, double& azimuth21);
// lambda2 in [-pi, pi], azimuth21 in [0, 2 pi).
void GeodesicDirect(const CDatumEllipsoid& ellipsoid, double phi1, double lambda1, double azimuth1, double distance,
                    double tolerance, double& phi2, double& lambda2, double& azimuth21);
// On the unit sphere; sigma is the angular distance.
void SphereInverse(double phi1, double lambda1, double phi2, double lambda2, double& sigma, double& azimuth12,
                   double& azimuth21);
void SphereDirect(double phi1, double lambda1, double azimuth1, double sigma, double& phi2, double& lambda2,
                  double& azimuth21);
// The distance (mode 0) or longitude (mode 1) integral between sigma1 and
// sigma2 on the auxiliary sphere; 0 for other modes.
double GeodesicSeries(int mode, double ep2, double aOverB, double cosAlpha0, double sigma1, double sigma2,
                      double tolerance);
// Improves (phi, lambda), an estimate of where line A-B crosses line C-D,
// by Newton steps on the azimuths from the lines' start points (A, or B
// when direction1 <= 0; C, or D when direction2 <= 0). Returns 0.
int IntersectGeodesics(const CDatumEllipsoid& ellipsoid, double phiA, double lambdaA, double phiB, double lambdaB,
                       double phiC, double lambdaC, double phiD, double lambdaD, double& phi, double& lambda,
                       int direction1, int direction2);

double DotProduct(int n, const double* x, const double* y);
// result = A C A^T; A is n x n row by row, C and result are packed lower
// triangles ((0,0), (1,0), (1,1), (2,0), ...). result may not alias C.
void PropagateCovariance(int n, const double* a, const double* c, double* result);
// A packed 4 x 4 covariance of geocentric X, Y, Z and one more quantity into
// north, east, up and that quantity at the position.
void CovarianceToLocal(const CGeographicCoord& position, const double* c, double* result);
// Uncorrelated variances of X, Y, Z into those of north, east, up.
void VarianceToLocal(const CGeographicCoord& position, double varX, double varY, double varZ, double& varNorth,
                     double& varEast, double& varUp);
