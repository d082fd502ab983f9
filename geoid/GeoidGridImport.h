// The import of a grid model's source data from the published grid formats
// into a grid held in memory.
//
// Formats by code: text grids with a six-number header 10 "lldlld", 11
// "lllldd", 20 "eednnd", 21 "eenndd", 25 "xxdyyd", 26 "xxyydd"; binary 12
// "ife", 13 "ngs", 16 "nga" (2.5' and 1' world grids), 17 "nrcan", 19
// "dsbb", 28 "gtx" (either byte order: the one whose header is plausible);
// 18 "ign" (values placed by its order code 1 to 4; other codes refused);
// point files 14 "llh", 22 "enh", 15 "ausgeoid", 23 "OSTN02" and 24
// "OSGM02", whose extent and spacing come from a first pass over the points
// (OSTN02 records also give the two position shift grids). "nvt2" is
// refused.
//
// Every count a header gives is checked against the bytes that must hold
// its values before anything is allocated; a grid the data cannot fill is
// refused as unreadable.
#pragma once

#include "platform/mfc/String.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CGeoidGrid;
class IGeoidProgress;

// Asks the user to confirm a text with OK and Cancel: true for OK.
using GeoidConfirmation = std::function<bool(const CString& text)>;

struct sGeoidImportSettings {
    int nFormat = 0;    // DataOption
    int nDataUnit = 0;  // 1: text headers and point coordinates in arc-seconds
    int nDataField = 3; // 1-based column of the value in point files
    double dMask = 0.0; // the file's no-data value
    double dFactor = 0.0; // 0 keeps the grid's factor
    double dOffset = 0.0;
    bool bReportErrors = false;
    CString strName;    // the file, for messages
    GeoidConfirmation confirm; // null: the box's default button (OK) answers
    IGeoidProgress* progress = nullptr;
};

// The east and north position shifts of an OSTN02 file, one per node of the
// grid in its storage order.
struct sGeoidShiftArrays {
    std::vector<float> east;
    std::vector<float> north;
};

// Reads the file's bytes into the grid (extent, counts, values); false on
// every failure, each reported as the format's message. An IGN header's
// offset, when it gives one, goes to the model's offset; the shifts of an
// OSTN02 file go to shifts (left empty for every other format).
bool ImportGeoidGrid(const std::string& bytes, const sGeoidImportSettings& settings, CGeoidGrid& grid,
                     double* modelOffset = nullptr, sGeoidShiftArrays* shifts = nullptr);
