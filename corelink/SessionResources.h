// The string resources of the survey session: the texts the selection and
// the session's choices show.
#pragma once

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

enum : UINT {
    // Choices of the next line's direction.
    IDS_NEXTLINE_PLANNING = 42282,
    IDS_NEXTLINE_SAME_AS_PREVIOUS = 42283,
    IDS_NEXTLINE_OPPOSITE_TO_PREVIOUS = 42284,
    // The selection's questions and the name of a line without one.
    IDS_SEL_BEARINGS_INCONSISTENT = 42297,
    IDS_SEL_BEARINGS_INCONSISTENT_NOT_SINGLE = 42298,
    IDS_SEL_NOT_SINGLE = 42299,
    IDS_SEL_NONAME = 42709,
};

// The text of one of the resources above; empty for any other id.
CString GetSessionResourceText(UINT id);
