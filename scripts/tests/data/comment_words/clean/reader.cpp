// @Ps of a text, clipped at its ends; the parts of a path.
// Rapp, Geometric Geodesy @P II (1993), ch. 1.
static bool @Ps(int type) { return type > 0; } // a point is not used to pick the record
const char* units[] = {"@Ps-Per-Million", "the @P"};
int settings_spec = 1; // spec.port and settings_spec are names
/* Units in parts per million. */
// part 0 is the date, part 1 the time: a piece of code that is part of the reader
// inspect the special cases; a .spec file; issues with the order are reported
// colour #808080 by default; #include order; part 2 of 3; an overview of the reader
// parts 1 and 2 of the name; a #define; version 4.012 of the part
