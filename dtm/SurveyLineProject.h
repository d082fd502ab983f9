// Survey lines in a PRO project and in arrays of segment records. A point
// line is stored as a POINT record, a single line or a route as a SET whose
// points carry the KP (kilometres), the radius of the arc that starts there
// and the two section values. Segment records carry the same section data,
// KP in kilometres; survey lines count KP in metres.
#pragma once

#include "geometry/TMSegment.h"

class CSection;
class CSurveyLine;
class CTMProjectFile;

// Writes the line as a new record of the project and gives its number: a
// POINT record for a point line, a SET for a single line or a route; -1 for
// any other line type or when the record cannot be made. The project takes the
// line's file name as its path.
int WriteSurveyLineToProject(CSurveyLine* line, CTMProjectFile* project);

// Rewrites positions, KP, radii and the first value of the points of record
// n from the line; true when at least one point was written. A SET whose
// segment count differs from the line's section count is left as it is.
bool WriteLineKpToProject(CSurveyLine* line, CTMProjectFile* project, int n);

// Reads record n into the line (cleared first); true when the line has at
// least one section afterwards. Segments of zero length are dropped.
bool ReadSurveyLineFromProject(CTMProjectFile* project, int n, CSurveyLine* line);

// Fills records[0..count) from the line's first count sections; false for
// count 0 or when the line has fewer sections (then nothing is written).
// Field record and index of each record are left as they were.
bool SurveyLineToRecords(const CSurveyLine* line, TMSegment* records, int count);

// Builds the line from count records (type 2 for more than one, else 1);
// false for count 0 or when a record of zero length was dropped.
bool SurveyLineFromRecords(const TMSegment* records, int count, CSurveyLine* line);

// The section at index; null for a negative index or one past the end.
const CSection* SectionAt(const CSurveyLine& line, int index);
