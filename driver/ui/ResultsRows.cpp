/*
 * Turns one snapshot of results, settings and display values into the texts and colours of the
 * results grid. ComputeResultRows goes through the rows in order: it first decides whether a row
 * is shown, then fetches its text, then sets its colours, with a few rows overriding the plain
 * ones. The outgoing cross-track error is worked out once and passed on, so that the text and the
 * colour of its row agree. Nothing is kept between calls.
 */
#include "driver/ui/ResultsRows.h"

#include "driver/ui/HelmLinkColours.h"
#include "geometry/Angles.h"
#include "platform/ui/SysColors.h"

#include <cstdlib>

namespace
{

using namespace helmlink_colours;


bool IsShown(const sResultsInput& in, int row)
{
    switch (row) {
    case RESULT_ROW_COVERAGE: return in.TurnStart == 2;
    case RESULT_ROW_PREDICTED: return in.VirtualMode == 2;
    case RESULT_ROW_EASTING:
    case RESULT_ROW_NORTHING:
    case RESULT_ROW_LINE_BEARING:
    case RESULT_ROW_TRACK_BEARING: return false;
    case RESULT_ROW_FORMAT: return !in.FormatFromOperator;
    case RESULT_ROW_LOGGING: return in.DebugLogging;
    default: return true;
    }
}

CString Format(const CString& format, auto... values)
{
    CString text;
    text.Format(format.GetString(), values...);
    return text;
}

// Decimals is itself a printf conversion, such as "%.2lf", and is joined with the other pieces
// into the format string. The degree text lands in that format too, so a percent sign in it would
// be read as a conversion. The arguments must follow the order of the joined pieces.
CString ValueText(const sResultsInput& in, int row, double output)
{
    const CString& d = in.Decimals;
    const CString& deg = in.Degree;
    const char* reference = in.TrueBearings ? "true" : "grid";
    const float convergence = in.Result.GetField<float>(NodeResultField::Convergence);
    switch (row) {
    case RESULT_ROW_COVERAGE:
        // The row is shown for TurnStart 2 but stays blank until TurnMode is 2 as well.
        if (in.TurnMode != 2)
            return CString();
        return Format("%s (%.1lf)", in.AreaState == 1 ? "Collecting" : "Idle", in.AreaDistance);
    case RESULT_ROW_NODE:
        // The words carry the sign, so the number is printed without it: -12 reads "12 ...
        // BEHIND", while 0 counts as ahead.
        if (in.VirtualMode == 1)
            return Format("%d (%s) %s %s", std::abs(static_cast<int>(in.BaselineLength)), in.SurveyUnit.GetString(),
                          in.BaselineLength >= 0 ? "AHEAD of" : "BEHIND", in.NodeName.GetString());
        if (in.VirtualMode == 2)
            return Format("%s (PREDICTED)", in.NodeName.GetString());
        return in.NodeName;
    case RESULT_ROW_PREDICTED: return Format(d + " (%s)", in.PredictedDistance, in.SurveyUnit.GetString());
    case RESULT_ROW_POSITION:
        return Format(d + "E, " + d + "N", in.Result.GetField<double>(NodeResultField::Easting),
                      in.Result.GetField<double>(NodeResultField::Northing));
    case RESULT_ROW_HEADING: {
        const double heading = in.Result.GetField<float>(NodeResultField::Heading);
        const double course = in.Result.GetField<float>(NodeResultField::Course);
        // Heading arrives as a true bearing and course as a grid one, so each is converted only
        // for the opposite reference. With convergence 2, heading 10 and course 7, true shows 10 /
        // 9 and grid shows 8 / 7.
        const double c = in.TrueBearings ? NormalizeAngle360(course + convergence) : course;
        double h = in.TrueBearings ? heading : NormalizeAngle360(heading - convergence);
        // A heading of -1 stands for none, and the course takes its place. The raw value is tested
        // because h may already have been shifted by the convergence.
        if (heading == -1.0)
            h = c;
        if (in.VirtualMode == 2)
            return Format(d + deg + " / n/a (%s)", h, reference);
        return Format(d + deg + " / " + d + deg + " (%s)", h, c, reference);
    }
    case RESULT_ROW_LINE: return in.LineName;
    case RESULT_ROW_BEARINGS: {
        const double line = in.TrueBearings ? NormalizeAngle360(in.LineBearing + convergence) : in.LineBearing;
        const double track = in.TrueBearings ? NormalizeAngle360(in.TrackBearing + convergence) : in.TrackBearing;
        return Format(d + deg + " / " + d + deg + " (%s)", line, track, reference);
    }
    case RESULT_ROW_XTE:
        // The second figure appears only when offset or scale factor changes the value; the
        // defaults 0 and 1 leave it exactly equal.
        if (in.CrossTrackError == output)
            return Format(d + " (%s)", in.CrossTrackError, in.SurveyUnit.GetString());
        return Format(d + " (%s) (" + d + ")", in.CrossTrackError, in.SurveyUnit.GetString(), output);
    case RESULT_ROW_VELOCITY:
        return Format(d + " / " + d + " (%s)", in.VelocityAcross * in.VelocityFactor,
                      in.VelocityAlong * in.VelocityFactor, in.VelocityUnit.GetString());
    // A status text takes the place of the message, and the same test turns the cell red in
    // ComputeResultRows.
    case RESULT_ROW_OUTPUT: return VisibleControlCharacters(in.Status.IsEmpty() ? in.Message : in.Status);
    case RESULT_ROW_LOGGING:
        if (!in.TurnStatus.IsEmpty())
            return in.TurnStatus;
        return in.DebugLogging && in.LogsOpen ? CString("Enabled") : CString("Disabled");
    default: return CString();
    }
}

} // namespace

// An offset of 0.5, an error of 2.0 and a scale factor of 10 give 25. The offset is added before
// scaling, so it is scaled too.
double OutputCrossTrackError(const sResultsInput& in)
{
    if (in.Format >= 4 && in.Format <= 8)
        return (in.XteOffset + in.CrossTrackError) * in.XteScalefactor;
    return in.CrossTrackError;
}

CString VisibleControlCharacters(const CString& text)
{
    CString visible;
    // Room for the usual growth only, as the text can still grow beyond it: a CR LF pair adds six
    // characters, so 16 covers two pairs.
    visible.Preallocate(text.GetLength() + 16);
    for (int i = 0; i < text.GetLength(); ++i) {
        switch (text[i]) {
        case '\r': visible += "<CR>"; break;
        case '\n': visible += "<LF>"; break;
        case '\x02': visible += "<STX>"; break;
        case '\x03': visible += "<ETX>"; break;
        default: visible += text[i]; break;
        }
    }
    return visible;
}

ResultRows ComputeResultRows(const sResultsInput& in)
{
    ResultRows rows;
    // With an unknown node every row keeps its default of not shown.
    if (!in.NodeKnown)
        return rows;
    const bool held = in.HoldYourHorses != 0;
    // While held, the ordinary and the emphasised texts both take the shadow colour; the red alarm
    // cells below keep white text regardless.
    const COLORREF plain = held ? in.ButtonShadow : in.Highlight;
    const COLORREF emphasis = held ? in.ButtonShadow : kWhite;
    const double output = OutputCrossTrackError(in);
    for (int row = 0; row < kResultRowCount; ++row) {
        sResultRow& r = rows[row];
        r.Shown = IsShown(in, row);
        if (!r.Shown)
            continue;
        if (row != RESULT_ROW_FORMAT)
            r.Text = ValueText(in, row, output);
        r.TextColour = plain;
        r.BackColour = CLR_DEFAULT;
        switch (row) {
        case RESULT_ROW_COVERAGE:
            if (in.TurnMode == 2 && in.AreaState == 1) {
                r.BackColour = kGreen;
                r.TextColour = emphasis;
            }
            break;
        case RESULT_ROW_LINE:
            if (in.LineName.Find("Turning Track to") >= 0) {
                r.BackColour = kOrange;
                r.TextColour = emphasis;
            }
            break;
        case RESULT_ROW_XTE:
            // The colour follows the sign of the value sent, not of the raw error: an error of 1
            // with offset -2 and scale factor 1 gives -1 and dark red. Zero is green.
            r.BackColour = output >= 0.0 ? kGreen : kDarkRed;
            r.TextColour = emphasis;
            break;
        case RESULT_ROW_FORMAT:
            if (in.Format == 0) {
                r.BackColour = kRed;
                r.TextColour = kWhite;
            }
            break;
        case RESULT_ROW_OUTPUT:
            if (!in.Status.IsEmpty()) {
                r.BackColour = kRed;
                r.TextColour = kWhite;
            }
            break;
        case RESULT_ROW_LOGGING:
            r.KeepColours = true;
            break;
        default: break;
        }
    }
    return rows;
}
