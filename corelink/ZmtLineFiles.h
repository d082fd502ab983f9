#pragma once
// Survey lines from zmt line files: the named points, lines and areas of each
// layer of a drawing become point lines, single lines and routes. Each line
// carries the file's path as its file name and the primitive's id as its
// record number, so that reading the file again finds the same lines.

#include "geometry/SurveyLine.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Hvl::cad {
class primitive;
}

// Moves a position in place from the geographic coordinates of a "WGS84"
// layer into the session's line coordinates. The session hands in its line
// transformation's point transformation; an empty function leaves positions
// as read.
using ZmtPointTransform = std::function<void(double& x, double& y, double& z)>;

// True when the path's extension (without regard to case) is one of the zmt
// drawing extensions: ".zmt" itself or one of its typed forms (".zmtline", ...).
bool IsZmtLineFilePath(const std::u16string& path);

// The survey lines of the file, in layer order and, within a layer, in
// primitive order. A file that cannot be read, or a primitive that cannot be
// converted, ends the reading with the lines collected so far.
std::vector<CSurveyLine> ReadZmtLineFile(const std::u16string& path, const ZmtPointTransform& transform = {});

// The survey line of one primitive of a layer, when it gives one.
std::optional<CSurveyLine> MakeLineFromPrimitive(const ZmtPointTransform& transform, const std::string& fileName,
                                                 const Hvl::cad::primitive& primitive, bool geographic);
