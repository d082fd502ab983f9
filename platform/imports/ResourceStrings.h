// The suite's resource strings by id. The suite keeps its display texts in a
// resource library; this system carries its own English table of the ids its
// code asks for.
#pragma once

// The text of the string id; an empty text for an id the table lacks (the
// pointer stays valid for the life of the program).
const char* HRS_GetString(int id);

// Tests change the table for the program's run: the text stands in for the
// id's entry until HRS_ResetStrings (the caller keeps the text alive); an
// empty text makes the id missing.
void HRS_OverrideString(int id, const char* text);
void HRS_ResetStrings();
