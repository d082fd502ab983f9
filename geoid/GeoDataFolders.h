// Geodesy data folders and file resolution.
//
// Model and datum-shift definitions name their data files by file name, or
// by a path valid on another computer. Such a name is looked for by its file
// name in the suite's data folders of kinds 25, 23 and 22, in this order
// (<suite folder>/<data folder>/<name>), and for model files then in the
// current project's folders. Nothing is ever resolved through the current
// directory: a name found nowhere gives the empty text from the Resolve
// functions, and the bare name from the Find functions is only a name.
//
// Search records: the functions taking "tried" append every path they tried
// and did not find, each followed by "\n".
#pragma once

#include "platform/mfc/String.h"

class CProjectSettings;

inline constexpr char kGeoidCatalogueFileName[] = "GEOIDMODELS.xml";
inline constexpr char kGeoidFolderName[] = "Geoid";
inline constexpr char kShiftFolderName[] = "Shift";
inline constexpr char kNadconFolderName[] = "NadCon";

// Result bit of GetGeoidDataFilePath: the model file was not found.
inline constexpr unsigned kModelFileNotFound = 0x400;

// The path of the first suite folder holding the file (folder "Geoid" when
// empty; separators are removed from it), else the bare file name. A name
// ending in "dll" or "DLL" comes back unchanged: libraries are not looked for.
CString FindSuiteGeoidFile(const CString& name, CString& tried, const CString& folder);
CString FindSuiteGeoidFile(const CString& name, const CString& folder);

// The suite folders, then the project's geoid folder (unless it lies under
// the alternative root) and the geoid folder under the alternative root.
// Empty when found nowhere or, with no project settings, not in the suite.
CString ResolveGeoidFile(const CString& name, CString& tried, const CProjectSettings* project);
CString ResolveGeoidFile(const CString& name, const CProjectSettings* project);

// The suite search for datum-shift data files; an empty folder is the one
// GetShiftFolderName gives for the name. The bare name when none is found.
CString FindGeoDataFile(const CString& name, const CString& folder);
// The same, empty when the file is found in no suite folder.
CString ResolveGeoDataFile(const CString& name);

// Makes a model data file name usable in the current project: a ".pro" name
// becomes the project's model file extension, and the name is resolved. 0
// with file the found path; kModelFileNotFound with file the (renamed)
// name; 0 for an empty name. Without project settings the current project's
// are read for the call.
unsigned GetGeoidDataFilePath(int id, CString& file, const CProjectSettings* project, int reportLevel);

CString GetProjectGeoidFileExt(); // registry "ProjectGeoidFileExt", default "zmtvom"
CString GetProjectShiftFileExt(); // registry "ProjectShiftFileExt", default "zmthom"
CString GetGeoidFolderName(const CString& name);
// "NadCon" for "las" and "los", "Shift" for every other extension.
CString GetShiftFolderName(const CString& name);
BOOL IsProjectFileName(const CString& name);
BOOL IsTinModelFileName(const CString& name);
// The file name of the path, with ext: its own extension (ext empty), or ext
// in place of it (with or without a leading ".").
CString GetPathTitleWithExtension(const CString& path, const CString& ext);
