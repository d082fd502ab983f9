#pragma once
// Navigation on the sphere. Latitudes and longitudes in degrees (north and east
// positive), courses in degrees clockwise from true north. Great-circle distances
// are nautical miles taken as minutes of arc (d nm = d / 60 degrees), so no earth
// radius enters; 1852 m make one nautical mile. Speeds in knots, times in seconds
// unless stated. Latitudes beyond 89.99999999 degrees count as polar.

// --- Great circles -----------------------------------------------------------------

// lon2 in (-180, 180], final course (direction of travel on arrival) in [0, 360).
// A negative distance moves backwards.
void GreatCircleDestination(double lat, double lon, double course, double distance, double* lat2,
                            double* lon2, double* finalCourse);
void GreatCircleDestinationLatLon(double lat, double lon, double course, double distance,
                                  double* lat2, double* lon2);
// Distance (nm) and initial course; antipodal points are 10800 nm apart.
void GreatCircleInverse(double lat1, double lon1, double lat2, double lon2, double* distance,
                        double* course);
void GreatCircleInverseWithFinalCourse(double lat1, double lon1, double lat2, double lon2,
                                       double* distance, double* course, double* finalCourse);
void GreatCircleMidpoint(double lat1, double lon1, double lat2, double lon2, double* lat,
                         double* lon);
// Where the courses from the two points meet; both outputs 0 when they do not.
void GreatCircleRadialsIntersection(double lat1, double lon1, double course13, double lat2,
                                    double lon2, double course23, double* lat3, double* lon3);
void GreatCircleVertex(double lat, double lon, double course, double* vertexLat, double* vertexLon);
void GreatCircleLatitudeAtLongitude(double vertexLat, double lon, double vertexLon, double* lat);
// The crossing of the parallel lat nearer to referenceLon; lon untouched when the
// vertex lies on the equator.
void GreatCircleLongitudeAtLatitude(double referenceLon, double vertexLat, double vertexLon,
                                    double lat, double* lon);
// Cross-track (positive right of the track 1 -> 2) and along-track (negative behind
// point 1) distances of point 3, in nm.
void GreatCircleCrossTrack(double lat1, double lon1, double lat2, double lon2, double lat3,
                           double lon3, double* crossTrack, double* alongTrack);
double CrossTrackFromTrackLatitude(double trackLat, double pointLat, double vertexLat);
void GreatCircleCrossTrackByCourse(double lat1, double lon1, double course, double lat3, double lon3,
                                   double* crossTrack);

// --- Rhumb lines and meridional parts (degrees) -----------------------------------------

double MeridionalParts(double lat);
double MeridionalPartsDifference(double lat1, double lat2);
double LatitudeFromMeridionalParts(double psi);
// False where a polar latitude made them fall back to great circles.
bool RhumbLineDestination(double lat, double lon, double course, double distance, double* lat2,
                          double* lon2);
bool RhumbLineInverse(double lat1, double lon1, double lat2, double lon2, double* distance,
                      double* course);
bool RhumbLineMidpoint(double lat1, double lon1, double lat2, double lon2, double* lat, double* lon);
bool RhumbLineCrossTrack(double lat1, double lon1, double lat2, double lon2, double lat3,
                         double lon3, double* crossTrack, double* alongTrack);

// --- Moving vessels and dead reckoning -----------------------------------------------------

void ApproachToWaypoint(double lat1, double lon1, double speed, double course, double lat2,
                        double lon2, double* distance, double* time, double* lat, double* lon);
void SphericalClosestApproach(double lat1, double lon1, double speed1, double course1, double lat2,
                              double lon2, double speed2, double course2, double* distance,
                              double* time, double* lat, double* lon);
// When the vessel at (lat3, lon3) crosses the own track; time -1 when it never does.
void TrackCrossing(double lat1, double lon1, double lat2, double lon2, double speed1,
                   double course1, double lat3, double lon3, double speed2, double course2,
                   double* distance, double* time);
// Dead reckoning over t seconds, straight or around the turning circle (rate of turn
// in degrees per minute), with the turning centre.
void PredictPosition(double t, double lat, double lon, double heading, double course, double speed,
                     double rateOfTurn, double* latOut, double* lonOut, double* headingOut,
                     double* centreLat, double* centreLon);
// Speed in m/s, angles and rates in degrees (per second); false, nothing changed,
// when the move would be negative.
bool DeadReckonAccel(double dt, double* lat, double* lon, double* heading, double* course,
                     double* speed, double yawRate, double acceleration, double courseRate);
// Constant accelerations a (forward), b (starboard) and yaw acceleration e (rad/s^2);
// heading and yaw rate in radians, speeds in m/s.
void DeadReckonClothoid(double dt, double* lat, double* lon, double* heading, double* forwardSpeed,
                        double* starboardSpeed, double* yawRate, double a, double b, double e);

// --- Ellipsoid -----------------------------------------------------------------------------

// Radii of curvature in the meridian (M) and prime vertical (N); a sphere when the
// inverse flattening is 0.
void RadiiOfCurvature(double lat, double* M, double* N, double a, double inverseFlattening);
void DegreesToMetres(double lat, double dlat, double dlon, double* east, double* north, double a,
                     double inverseFlattening);
void DegreesToMetresWithRadii(double lat, double dlat, double dlon, double* east, double* north,
                              double M, double N, double h);
void GeocentricDirection(double x, double y, double z, double* lat, double* lon,
                         double inverseFlattening, bool inDegrees);

// Integrals from 0 to x of cos(pi t^2 / 2) and sin(pi t^2 / 2).
void FresnelIntegrals(double x, double* C, double* S);
