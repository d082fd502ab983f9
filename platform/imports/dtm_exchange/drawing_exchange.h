// Drawing converters of the CAD/DTM engine over GDAL's OGR drivers, installed
// before main in every program that links this library (TM_DwgIn, TM_DwgOut,
// TM_DgnIn and TM_DgnOut hand over to them).
//
// In (the selected context's project, new records on the view):
//   DXF (OGR "DXF", blocks not expanded) and DWG of release 2000 (OGR "CAD",
//   read only): points POINT records; LINE, LWPOLYLINE and 2D polylines
//   PLINE records with the entity's elevation as header elevation (a line
//   whose vertices differ in height a SET); 3D polylines SETs of new points;
//   TEXT and MTEXT TEXT records; block inserts BLOCK inserts (name,
//   insertion point, scale and angle); arcs and bulges as OGR's chords.
//   Layers by name, created where missing.
//   DGN version 7 (OGR "DGN"): a layer per level, named by the level's
//   number; lines as above, zero-length lines POINT records, texts TEXT
//   records.
//   Colours: the nearest of the 16 EGA colours; an entity without a colour
//   of its own takes its layer's (record colour 0).
// Out (DXF: the selected live records; DGN: every live record of the view):
//   DXF: POINT records as POINTs (those of SETs only as the SET's vertices),
//   PLINEs as 2D lines (LWPOLYLINE, with the header elevation), SETs as 3D
//   polylines with arcs as chords of at most 4 degrees (radius points not
//   written), TEXT records as MTEXT, BLOCK inserts as INSERTs of blocks of
//   that name holding one point; each record's EGA colour as RGB (its
//   layer's first colour for colour 0). DWG is not written (unsupported).
//   DGN version 7, 3D, origin 0, 0, 0, in metres with the finest of mm, cm,
//   dm and m that holds the project's coordinates: as DXF, but POINTs as
//   zero-length lines and no block inserts; a layer named by a number
//   0..63 goes to that level, any other to level 1 + (layer index mod 63);
//   colours as the nearest entry of the file's colour table.
// File names: the second DGN name of TM_DgnOut is a seed file for GDAL
// (empty: GDAL's own 3D seed); the third, the mode and the fixed arguments
// of TM_DwgOut and TM_DgnIn are not read.
// Statuses: TM_FILE_ERROR for a file that is missing or cannot be written,
// TM_FORMAT_ERROR for one the driver cannot read, TM_UNSUPPORTED for a DWG
// export.
#pragma once

namespace dtm_exchange
{

// The arc chord step of SETs written out, in degrees.
inline constexpr double kArcStepDegrees = 4.0;

} // namespace dtm_exchange
