// Writes ellipsoid_reference.txt from GeographicLib's Ellipsoid class.
// Build and run (Debian's libgeographiclib-dev 2.1.2):
//   g++ -std=c++17 -O2 make_ellipsoid_reference.cpp -lGeographicLib -o make_ref && ./make_ref > ellipsoid_reference.txt
#include <GeographicLib/Ellipsoid.hpp>

#include <cmath>
#include <cstdio>

int main()
{
    struct shape {
        const char* name;
        double a;
        double inverse_flattening;
    };
    const shape shapes[] = {{"WGS84", 6378137.0, 298.257223563},
                            {"International1924", 6378388.0, 297.0},
                            {"Bessel1841", 6377397.155, 299.1528128}};
    const double latitudes[] = {0.0, 15.0, 30.0, 45.0, 52.5, 60.0, 75.0, 89.0, 90.0, -33.0};
    const double azimuths[] = {0.0, 30.0, 90.0, 135.0};
    std::printf("# GeographicLib 2.1.2 Ellipsoid; angles in degrees, lengths in metres\n");
    std::printf("# whole <name> <a> <1/f> <quarter_meridian> <authalic sqrt(Area/4pi)> <rectifying 2 QuarterMeridian/pi>\n");
    std::printf("# radii <name> <lat> <azimuth> <meridional M> <transverse N> <normal in azimuth>\n");
    for (const shape& s : shapes) {
        const GeographicLib::Ellipsoid e(s.a, 1.0 / s.inverse_flattening);
        std::printf("whole %s %.17g %.17g %.17g %.17g %.17g\n", s.name, s.a, s.inverse_flattening,
                    e.QuarterMeridian(), std::sqrt(e.Area() / (4 * M_PI)), 2 * e.QuarterMeridian() / M_PI);
        for (double lat : latitudes)
            for (double azi : azimuths)
                std::printf("radii %s %.17g %.17g %.17g %.17g %.17g\n", s.name, lat, azi,
                            e.MeridionalCurvatureRadius(lat), e.TransverseCurvatureRadius(lat),
                            e.NormalCurvatureRadius(lat, azi));
    }
    return 0;
}
