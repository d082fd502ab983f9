// Drawing converters of the CAD/DTM engine over GDAL's OGR drivers, installed
// before main in every program that links this library (TM_DwgIn, TM_DwgOut,
// TM_DgnIn and TM_DgnOut hand over to them).
//
// In (the selected context's project, new records on the view):
//   DXF (OGR "DXF", blocks not expanded) and DWG of release 2000 (OGR "CAD",
//   read only): points POINT records; LINE, LWPOLYLINE and 2D polylines
//   PLINE records with the entity's elevation as header elevation (a line
//   whose vertices differ in height a SET; a 2D polyline in another plane
//   than the world's xy plane keeps GDAL's world coordinates); 3D
//   polylines SETs of new points (also flat ones, and those of R12 files,
//   told by their flag); TEXT and
//   MTEXT TEXT records with their height and rotation (degrees
//   counter-clockwise, the engine's second text value) as the file's own
//   groups give them (40, 50, an MTEXT's direction 11/21); block inserts BLOCK
//   inserts (name, insertion point, scale and angle) whose attribute values
//   become the record's comment ("TAG=value; ...", where the project's
//   attribute definitions hold "Comments" and the text fits 255 bytes); arcs
//   and bulges as OGR's chords, an ARC's from its start angle to its end
//   angle. Layers by name, created where missing, in the drawing's layer
//   colour (14 where it gives none; layer 0 takes it where it holds no
//   record yet); two layers the project's names cannot tell apart (16 ISO
//   8859-1 characters, any case) are kept apart by a suffix "~2", ..., told
//   in the converter message.
//   DGN version 7 (OGR "DGN"): a layer per level, named by the level's
//   number; lines as above (a complex chain or shape one record), zero-length
//   lines POINT records, texts TEXT records.
//   Colours: the nearest of the EGA colours 1..15 to the entity's own
//   colour (0 means the layer's, so black becomes dark grey 8; DXF colour 7,
//   white or black by the background, white 15); an entity without one (by
//   layer, by block) gets record colour 0, its layer's. Layers likewise.
//   Texts and names: ISO 8859-1 in the project (GDAL's UTF-8 converted, a
//   character beyond it '?'; DXF files of AutoCAD 2007 (AC1021) and later
//   read as UTF-8, older ones in their code page, $DWGCODEPAGE); DGN texts
//   that are no UTF-8 are taken as ISO 8859-1.
//   What GDAL's DXF features lack (colour numbers, flags, elevations,
//   planes, text heights and angles) comes from a scan of the file's groups,
//   its entities matched to the features by handle or, without one, by
//   their order; a UTF-8 byte order mark and names in any case are read as
//   GDAL reads them. A colour value that is no colour number -257..257 or
//   32-bit true colour is by layer, counted in the converter message.
//   Refused before any record enters the project, with a converter message
//   (TM_GetConverterMessage) "Drawing <file>: <why>": TM_FILE_ERROR for a
//   drawing GDAL cannot read to its end (a failure it reports, GDAL's
//   message the reason) and, before GDAL opens it, for a DXF file that
//   starts as one but does not run in whole groups to its end marker 0/EOF
//   (the line where it ends or turns damaged the reason); TM_FORMAT_ERROR
//   for a file GDAL's driver cannot open (GDAL's message, or "not a drawing
//   GDAL can read"), and for an ASCII file that does not start with
//   0/SECTION after its comments and ends in a CR, on which GDAL may hang
//   (the scan's reason); TM_FILE_ERROR for a missing file. Lines end at CR,
//   LF, CR LF or LF CR, as GDAL reads them. A SPLINE GDAL leaves out (fit
//   points only) is counted, logged and told in the converter message; the
//   rest is read.
// Out (DXF: the selected live records; DGN: every live record of the view):
//   DXF: POINT records as POINTs (those of SETs only as the SET's vertices),
//   PLINEs as 2D lines (LWPOLYLINE, with the header elevation), SETs as 3D
//   polylines with arcs as chords of at most 4 degrees (radius points not
//   written), TEXT records as MTEXT with their rotation, BLOCK inserts as
//   INSERTs of blocks of that name holding one point. Colours: each record's
//   EGA colour (its layer's first colour for colour 0), which GDAL's DXF
//   writer stores as the nearest DXF colour number (no true colours). Texts
//   in UTF-8 for GDAL to write in the file's code page (Windows-1252), layer
//   and block names as the project's ISO 8859-1 bytes, which GDAL writes as
//   they are. DWG is not written (unsupported).
//   DGN version 7, 3D, origin 0, 0, 0, in metres with the finest of mm, cm,
//   dm and m that holds the project's coordinates, each coordinate rounded
//   to that unit: as DXF, but POINTs as zero-length lines and no block
//   inserts; a text of more than 255 bytes (UTF-8) as several texts at its
//   place, told in the converter message; a layer named by a number 0..63
//   goes to that level, any other to level 1 + (layer index mod 63); colours
//   as the nearest entry of the file's colour table.
// File names: the second DGN name of TM_DgnOut is a seed file for GDAL
// (empty: GDAL's own 3D seed); the third, the mode and the fixed arguments
// of TM_DwgOut and TM_DgnIn are not read.
// Statuses: TM_FILE_ERROR for a file that is missing, cannot be written or
// cannot be read to its end, TM_FORMAT_ERROR for one the driver cannot
// open, TM_UNSUPPORTED for a DWG export.
#pragma once

namespace dtm_exchange
{

// The arc chord step of SETs written out, in degrees.
inline constexpr double kArcStepDegrees = 4.0;

} // namespace dtm_exchange
