// Generates geometry/tests/data/dubins_reference.txt: shortest Dubins path
// lengths between pose pairs, computed by OMPL's DubinsStateSpace.
//
// Not part of the build. Made on Debian 12 with libompl-dev 1.5.2+ds1-1:
//   g++ -std=c++17 -O2 -I/usr/include/ompl-1.5 -I/usr/include/eigen3
//       make_dubins_reference.cpp -lompl -o make_dubins_reference
//   ./make_dubins_reference > dubins_reference.txt
//
// Conventions: our poses carry bearings in radians clockwise from north (x east,
// y north); OMPL's SE(2) yaw is anticlockwise from the x axis, so yaw = pi/2 -
// bearing with x and y unchanged. OMPL solves at unit radius and scales by the
// radius given to the state space's constructor; dubins() returns the normalised
// path, whose length() times the radius is the path's length in metres.
#include <ompl/base/ScopedState.h>
#include <ompl/base/spaces/DubinsStateSpace.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace ob = ompl::base;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr unsigned kSeed = 20240611;
constexpr int kRandomCases = 10000;
constexpr int kConstructedCases = 1500;

// Shortest text that reads back as the same double.
std::string Exact(double v)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The double nearest to v written with the given number of decimals, so that
// the file holds short texts.
double Round(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return std::strtod(buf, nullptr);
}

struct Pose {
    double x, y, b; // metres, metres, bearing in radians clockwise from north
};

void Emit(char kind, const Pose& s, const Pose& e, double rho)
{
    auto space = std::make_shared<ob::DubinsStateSpace>(rho);
    ob::ScopedState<ob::SE2StateSpace> a(space), b(space);
    a->setXY(s.x, s.y);
    a->setYaw(kPi / 2.0 - s.b);
    b->setXY(e.x, e.y);
    b->setYaw(kPi / 2.0 - e.b);
    const ob::DubinsStateSpace::DubinsPath path = space->dubins(a.get(), b.get());
    std::string word;
    for (int i = 0; i < 3; ++i)
        word += "LSR"[path.type_[i]];
    std::printf("%c %s %s %s %s %s %s %s %s %s\n", kind, Exact(s.x).c_str(), Exact(s.y).c_str(),
                Exact(s.b).c_str(), Exact(e.x).c_str(), Exact(e.y).c_str(), Exact(e.b).c_str(),
                Exact(rho).c_str(), Exact(rho * path.length()).c_str(), word.c_str());
}

// Our own walk of a path of three pieces (-1 left, 0 straight, 1 right) with
// normalised lengths, at radius rho.
Pose Walk(const Pose& s, const int pieces[3], const double lengths[3], double rho)
{
    double u = 0.0, v = 0.0, h = s.b;
    for (int i = 0; i < 3; ++i) {
        const double l = lengths[i];
        if (pieces[i] > 0) {
            u += std::cos(h) - std::cos(h + l);
            v += std::sin(h + l) - std::sin(h);
            h += l;
        } else if (pieces[i] < 0) {
            u += std::cos(h - l) - std::cos(h);
            v += std::sin(h) - std::sin(h - l);
            h -= l;
        } else {
            u += l * std::sin(h);
            v += l * std::cos(h);
        }
    }
    h = std::fmod(h, 2.0 * kPi);
    if (h < 0.0)
        h += 2.0 * kPi;
    return {s.x + rho * u, s.y + rho * v, h};
}

} // namespace

int main()
{
    std::mt19937_64 rng(kSeed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::printf("# Shortest Dubins path lengths from OMPL 1.5.2 (Debian libompl-dev 1.5.2+ds1-1):\n");
    std::printf("# ompl::base::DubinsStateSpace(rho).dubins(start, end), length = rho * path.length().\n");
    std::printf("# Made by make_dubins_reference.cpp with std::mt19937_64 seed %u.\n", kSeed);
    std::printf("# Kind r (%d lines): random start in +-2000 m, random bearings, radius log-uniform\n", kRandomCases);
    std::printf("#   in 1..200 m, end at a random direction and 0..10 radii away; positions rounded\n");
    std::printf("#   to 1 mm and bearings to 1e-9 rad.\n");
    std::printf("# Kind c (%d lines): the end pose is the end of a random path of three pieces walked\n",
                kConstructedCases);
    std::printf("#   from a start in whole metres heading along an axis (radius 5..100 m, whole metres);\n");
    std::printf("#   the first and last piece have zero length with probability 0.3, each piece is one\n");
    std::printf("#   to three quarter turns (arcs) or one to five radii (straights) with probability\n");
    std::printf("#   0.2, else a random length (a middle piece at least 0.05, in radians or radii); the\n");
    std::printf("#   end pose is written exactly. Vanishing end pieces make words tie. Middle pieces\n");
    std::printf("#   never vanish: there the length is the root of a round-off (about 1e-8 of rho).\n");
    std::printf("# Conventions: bearings in radians clockwise from north, x east, y north; handed to\n");
    std::printf("#   OMPL as yaw = pi/2 - bearing (anticlockwise from the x axis), x and y unchanged.\n");
    std::printf("# Columns: kind x0 y0 bearing0 x1 y1 bearing1 rho length word (OMPL's pieces, L R S).\n");

    for (int i = 0; i < kRandomCases; ++i) {
        const double rho = Round(std::exp(std::log(1.0) + unit(rng) * std::log(200.0)), 3);
        Pose s{Round(-2000.0 + 4000.0 * unit(rng), 3), Round(-2000.0 + 4000.0 * unit(rng), 3),
               Round(2.0 * kPi * unit(rng), 9)};
        const double dir = 2.0 * kPi * unit(rng), dist = 10.0 * rho * unit(rng);
        Pose e{Round(s.x + dist * std::sin(dir), 3), Round(s.y + dist * std::cos(dir), 3),
               Round(2.0 * kPi * unit(rng), 9)};
        if (e.b >= 2.0 * kPi)
            e.b = 0.0;
        if (s.b >= 2.0 * kPi)
            s.b = 0.0;
        Emit('r', s, e, rho);
    }

    static const int kWords[6][3] = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, -1}, {1, 0, 1}, {1, -1, 1}, {-1, 1, -1}};
    for (int i = 0; i < kConstructedCases; ++i) {
        const double rho = std::floor(5.0 + 96.0 * unit(rng));
        const Pose s{std::floor(-1000.0 + 2000.0 * unit(rng)), std::floor(-1000.0 + 2000.0 * unit(rng)),
                     (kPi / 2.0) * std::floor(4.0 * unit(rng))};
        const int w = static_cast<int>(6.0 * unit(rng)) % 6;
        // Outer pieces may vanish, which makes words tie; the middle one never does:
        // there its length would be the square root (or the arc cosine at 1) of a
        // round-off, on which no two solvers agree to better than about 1e-8.
        double lengths[3];
        for (int k = 0; k < 3; ++k) {
            const double pick = unit(rng);
            const bool middle = k == 1, straight = kWords[w][k] == 0;
            const double whole = std::floor(1.0 + (straight ? 5.0 : 3.0) * unit(rng));
            if (!middle && pick < 0.3)
                lengths[k] = 0.0;
            else if (pick < 0.5)
                lengths[k] = straight ? whole : (kPi / 2.0) * whole;
            else if (straight)
                lengths[k] = 0.05 + 4.95 * unit(rng);
            else
                lengths[k] = middle ? 0.05 + (2.0 * kPi - 0.1) * unit(rng) : 2.0 * kPi * unit(rng);
        }
        Emit('c', s, Walk(s, kWords[w], lengths, rho), rho);
    }
    return 0;
}
