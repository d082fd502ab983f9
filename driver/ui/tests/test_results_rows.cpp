// The results grid's rows from fixture records: which rows show, the value
// texts with true and grid bearings, both virtual-node modes, the output
// value of the cross-track error, the spelled-out message and the colours
// while output runs and while it is held.
#include "driver/ui/ResultsRows.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

constexpr COLORREF kHighlight = RGB(0, 0, 128);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The course, line and track bearings are grid values and the heading is a true one. With a
// convergence of 1.5 the true and grid texts differ, and a track bearing of 359 passes 360 once
// the convergence is added. The record comes back by value, so a test changes its own copy.
sResultsInput Fixture()
{
    sResultsInput in;
    in.Result.nId = 7;
    in.Result.SetField<double>(NodeResultField::Easting, 500123.456);
    in.Result.SetField<double>(NodeResultField::Northing, 6100987.5);
    in.Result.SetField<float>(NodeResultField::Convergence, 1.5f);
    in.Result.SetField<float>(NodeResultField::Course, 90.0f);
    in.Result.SetField<float>(NodeResultField::Heading, 92.0f);
    in.NodeKnown = true;
    in.NodeName = "CRP";
    in.Format = 5;
    in.LineName = "Line 12";
    in.LineBearing = 45.0;
    in.TrackBearing = 359.0;
    in.CrossTrackError = -1.25;
    in.VelocityAcross = 0.5;
    in.VelocityAlong = 2.0;
    in.Decimals = "%.2lf";
    in.TrueBearings = true;
    in.VelocityFactor = 2.0;
    in.VelocityUnit = "kn";
    in.SurveyUnit = "m";
    in.Degree = "deg";
    in.Message = "$GPAPB,A*00\r\n";
    in.Highlight = kHighlight;
    in.ButtonShadow = kShadow;
    return in;
}

// Copies the text out, so the result stays valid when the rows were a temporary, as in calls that
// pass ComputeResultRows(in) straight in.
std::string Text(const ResultRows& rows, int row)
{
    return rows[row].Text.GetString();
}

TEST(ResultsRowsTest, WithoutAKnownNodeEveryRowIsHidden)
{
    sResultsInput in = Fixture();
    in.NodeKnown = false;
    for (const sResultRow& row : ComputeResultRows(in)) {
        EXPECT_FALSE(row.Shown);
        EXPECT_TRUE(row.Text.IsEmpty());
    }
}

// The position of a character is the row number, so the plain case shows rows 1, 3, 6, 7, 9, 11,
// 12 and 14. Each later case changes one setting and adds one row to these: coverage start row 0,
// prediction row 2, the format from the command line row 13 and logging row 15. Renumbering the
// rows means rewriting the strings.
TEST(ResultsRowsTest, ShownRowsFollowTheSettings)
{
    const struct {
        const char* what;
        void (*change)(sResultsInput&);
        const char* shown; // one character per row
    } cases[] = {
        {"plain", [](sResultsInput&) {}, "0101001101011010"},
        {"coverage start", [](sResultsInput& in) { in.TurnStart = 2; }, "1101001101011010"},
        {"prediction", [](sResultsInput& in) { in.VirtualMode = 2; }, "0111001101011010"},
        {"format from the command line", [](sResultsInput& in) { in.FormatFromOperator = false; },
         "0101001101011110"},
        {"logging", [](sResultsInput& in) { in.DebugLogging = true; }, "0101001101011011"},
    };
    for (const auto& c : cases) {
        sResultsInput in = Fixture();
        c.change(in);
        const ResultRows rows = ComputeResultRows(in);
        std::string shown;
        for (const sResultRow& row : rows)
            shown += row.Shown ? '1' : '0';
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}

TEST(ResultsRowsTest, ValueTextsWithTrueAndGridBearings)
{
    sResultsInput in = Fixture();
    ResultRows rows = ComputeResultRows(in);
    EXPECT_EQ(Text(rows, RESULT_ROW_NODE), "CRP");
    EXPECT_EQ(Text(rows, RESULT_ROW_POSITION), "500123.46E, 6100987.50N");
    // True: the heading as it is, the grid course plus the convergence.
    EXPECT_EQ(Text(rows, RESULT_ROW_HEADING), "92.00deg / 91.50deg (true)");
    EXPECT_EQ(Text(rows, RESULT_ROW_LINE), "Line 12");
    // 45 + 1.5 gives 46.50, and 359 + 1.5 = 360.5 wraps round to 0.50.
    EXPECT_EQ(Text(rows, RESULT_ROW_BEARINGS), "46.50deg / 0.50deg (true)");
    EXPECT_EQ(Text(rows, RESULT_ROW_XTE), "-1.25 (m)");
    // Both speeds are multiplied by the factor 2.0: 0.5 across becomes 1.00 and 2.0 along becomes
    // 4.00.
    EXPECT_EQ(Text(rows, RESULT_ROW_VELOCITY), "1.00 / 4.00 (kn)");
    EXPECT_EQ(Text(rows, RESULT_ROW_OUTPUT), "$GPAPB,A*00<CR><LF>");

    in.TrueBearings = false;
    rows = ComputeResultRows(in);
    // Grid: the heading less the convergence, the course as it is.
    EXPECT_EQ(Text(rows, RESULT_ROW_HEADING), "90.50deg / 90.00deg (grid)");
    EXPECT_EQ(Text(rows, RESULT_ROW_BEARINGS), "45.00deg / 359.00deg (grid)");

    // -1 stands for no heading. The course that takes its place is a grid value, so it gets the
    // course's correction and not the heading's: 90.00 in grid, 90 + 1.5 = 91.50 in true.
    in.Result.SetField<float>(NodeResultField::Heading, -1.0f);
    rows = ComputeResultRows(in);
    EXPECT_EQ(Text(rows, RESULT_ROW_HEADING), "90.00deg / 90.00deg (grid)"); // no heading: the course
    in.TrueBearings = true;
    rows = ComputeResultRows(in);
    EXPECT_EQ(Text(rows, RESULT_ROW_HEADING), "91.50deg / 91.50deg (true)");
}

TEST(ResultsRowsTest, VirtualNodeModes)
{
    sResultsInput in = Fixture();
    in.VirtualMode = 1;
    in.BaselineLength = 25;
    EXPECT_EQ(Text(ComputeResultRows(in), RESULT_ROW_NODE), "25 (m) AHEAD of CRP");
    // The sign chooses the wording and only the size is printed, so -7 reads as 7 BEHIND.
    in.BaselineLength = -7;
    EXPECT_EQ(Text(ComputeResultRows(in), RESULT_ROW_NODE), "7 (m) BEHIND CRP");
    in.VirtualMode = 2;
    in.PredictedDistance = 12.345;
    const ResultRows rows = ComputeResultRows(in);
    EXPECT_EQ(Text(rows, RESULT_ROW_NODE), "CRP (PREDICTED)");
    EXPECT_EQ(Text(rows, RESULT_ROW_PREDICTED), "12.35 (m)");
    // Under prediction the course gives way to n/a, while the heading is still shown.
    EXPECT_EQ(Text(rows, RESULT_ROW_HEADING), "92.00deg / n/a (true)");
}

// For formats 4, 8 and 6 the output value is (offset + error) x scale, added in brackets where it
// differs from the error. The colour follows that value, not the error: -0.5 gives (0.5 - 0.5) x
// 2.0 = 0, which is green although the error is negative. Formats 2 and 1 leave offset and scale
// out, so an error of 0 shows no 1.00 in brackets.
TEST(ResultsRowsTest, TheCrossTrackErrorAsOutput)
{
    const struct {
        LONG format;
        double error;
        const char* text;
        COLORREF back;
    } cases[] = {
        {4, 1.0, "1.00 (m) (3.00)", RGB(0, 128, 0)}, // (0.5 + 1.0) x 2.0
        {8, -1.0, "-1.00 (m)", RGB(128, 0, 0)},      // (0.5 - 1.0) x 2.0 = -1.0, the same number
        {6, -0.5, "-0.50 (m) (0.00)", RGB(0, 128, 0)},
        {2, -0.75, "-0.75 (m)", RGB(128, 0, 0)}, // Euro500: the error itself
        {1, 0.0, "0.00 (m)", RGB(0, 128, 0)},
    };
    for (const auto& c : cases) {
        sResultsInput in = Fixture();
        in.Format = c.format;
        in.XteOffset = 0.5;
        in.XteScalefactor = 2.0;
        in.CrossTrackError = c.error;
        const sResultRow row = ComputeResultRows(in)[RESULT_ROW_XTE];
        EXPECT_EQ(std::string(row.Text.GetString()), c.text) << c.format;
        EXPECT_EQ(row.BackColour, c.back) << c.format;
        EXPECT_EQ(row.TextColour, kWhite) << c.format;
    }
}

TEST(ResultsRowsTest, MessagesStatusAndReports)
{
    sResultsInput in = Fixture();
    // The literal is split because a hex escape takes in all hex digits that follow it: without
    // the break, the B of BODY would be read as part of the number.
    in.Message = "\x02" "BODY" "\x7F" "\x03\r\n";
    ResultRows rows = ComputeResultRows(in);
    // STX, ETX, CR and LF are spelled out, while 0x7F passes through unchanged.
    EXPECT_EQ(Text(rows, RESULT_ROW_OUTPUT), "<STX>BODY\x7F<ETX><CR><LF>");
    EXPECT_EQ(rows[RESULT_ROW_OUTPUT].BackColour, CLR_DEFAULT);

    in.Status = "Unable to output data string";
    in.DebugLogging = true;
    rows = ComputeResultRows(in);
    EXPECT_EQ(Text(rows, RESULT_ROW_LOGGING), "Disabled") << "the setting is on, but no log is open";
    in.LogsOpen = true;
    rows = ComputeResultRows(in);
    EXPECT_EQ(Text(rows, RESULT_ROW_OUTPUT), "Unable to output data string");
    EXPECT_EQ(rows[RESULT_ROW_OUTPUT].BackColour, RGB(255, 0, 0));
    EXPECT_EQ(rows[RESULT_ROW_OUTPUT].TextColour, kWhite);
    EXPECT_EQ(Text(rows, RESULT_ROW_LOGGING), "Enabled");
    EXPECT_TRUE(rows[RESULT_ROW_LOGGING].KeepColours);

    // The turn status has precedence in the logging row, even over "Enabled" with a log open.
    in.TurnStatus = "Line 3 START CO-ORDINATES NOT VALID";
    EXPECT_EQ(Text(ComputeResultRows(in), RESULT_ROW_LOGGING), "Line 3 START CO-ORDINATES NOT VALID");
}

// Holding changes text colours, not the backgrounds checked here: normal text goes from highlight
// to shadow, and the white text of the coverage and line rows goes to shadow too.
TEST(ResultsRowsTest, ColoursWhileOutputRunsAndWhileHeld)
{
    sResultsInput in = Fixture();
    in.TurnStart = 2;
    in.TurnMode = 2;
    in.AreaState = 1;
    in.AreaDistance = 4;
    in.LineName = "Turning Track to Line 4";
    in.Format = 0;
    in.FormatFromOperator = false;
    for (const LONG hold : {0, 1}) {
        in.HoldYourHorses = hold;
        const COLORREF plain = hold ? kShadow : kHighlight;
        const COLORREF emphasis = hold ? kShadow : kWhite;
        const ResultRows rows = ComputeResultRows(in);
        // The distance has one decimal here, although Decimals is "%.2lf" in the fixture.
        EXPECT_EQ(Text(rows, RESULT_ROW_COVERAGE), "Collecting (4.0)");
        EXPECT_EQ(rows[RESULT_ROW_COVERAGE].BackColour, RGB(0, 128, 0));
        EXPECT_EQ(rows[RESULT_ROW_COVERAGE].TextColour, emphasis);
        EXPECT_EQ(rows[RESULT_ROW_LINE].BackColour, RGB(253, 131, 49));
        EXPECT_EQ(rows[RESULT_ROW_LINE].TextColour, emphasis);
        for (int row : {1, 3, 6, 9, 12}) {
            EXPECT_EQ(rows[row].TextColour, plain) << row;
            EXPECT_EQ(rows[row].BackColour, CLR_DEFAULT) << row;
        }
        // No format: red whatever the hold.
        EXPECT_EQ(rows[RESULT_ROW_FORMAT].BackColour, RGB(255, 0, 0));
        EXPECT_EQ(rows[RESULT_ROW_FORMAT].TextColour, kWhite);
    }
    in.AreaState = 2;
    in.HoldYourHorses = 0;
    const ResultRows idle = ComputeResultRows(in);
    EXPECT_EQ(Text(idle, RESULT_ROW_COVERAGE), "Idle (4.0)");
    EXPECT_EQ(idle[RESULT_ROW_COVERAGE].BackColour, CLR_DEFAULT);
    // With turn mode 1 the coverage text is empty, even though area state and distance are still
    // set.
    in.TurnMode = 1;
    EXPECT_EQ(Text(ComputeResultRows(in), RESULT_ROW_COVERAGE), "");
}

} // namespace
