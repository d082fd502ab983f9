/*
 * Maps the resource ids of the survey session to fixed English texts built into the program,
 * handing out a new string on each call.
 */
#include "corelink/SessionResources.h"

CString GetSessionResourceText(UINT id)
{
    switch (id) {
    case IDS_SEL_BEARINGS_INCONSISTENT:
        return CString("Inconsistency in the order of the line bearings\n(Each next line should have opposite "
                       "direction to the previous one)\n\nDo you want to continue sending the selected list? ");
    // Joins the warning on bearings with the one on points and routes, so that a list with both
    // problems needs one question. A change of wording here has to be repeated in the two separate
    // texts.
    case IDS_SEL_BEARINGS_INCONSISTENT_NOT_SINGLE:
        return CString("Inconsistency in the order of the line bearings\n(Each next line should have opposite "
                       "direction to the previous one)\n\nFurther notice that coordinates from selected points or "
                       "routes will not be send. Only single lines are supported\n\nDo you want to continue "
                       "sending the selected list?\n");
    case IDS_SEL_NOT_SINGLE:
        return CString("Notice that coordinates from selected points or routes will not be send. Only single "
                       "lines are supported\n\nDo you want to continue sending the selected list?\n");
    case IDS_SEL_NONAME:
        return CString("Noname");
    case IDS_NEXTLINE_PLANNING:
        return CString("Planning");
    case IDS_NEXTLINE_SAME_AS_PREVIOUS:
        return CString("Same as previous");
    case IDS_NEXTLINE_OPPOSITE_TO_PREVIOUS:
        return CString("Opposite to previous");
    // An unknown id is not reported as an error; the caller just gets an empty string.
    default:
        return CString();
    }
}
