// The main dialog's results grid: what the driver did in its last output
// cycle, and the switch that holds the output.
#include "driver/ui/HelmLinkDlg.h"
#include "platform/ui/Monitor.h"

#include "driver/controls/GridSetup.h"
#include "driver/ui/HelmLinkColours.h"
#include "driver/ui/ResultsRows.h"
#include "driver/ui/SettingsRows.h"
#include "driver/ui/SymbolText.h"
#include "foundation/Units.h"
#include "platform/imports/ResourceStrings.h"
#include "platform/imports/UnitLibrary.h"
#include "platform/ui/TextMetrics.h"

namespace
{

using namespace helmlink_colours;


const char* const kResultLabels[kResultRowCount] = {
    "Swath coverage:", "Node Name:",   "Predicted Distance:", "Node Result:", "Easting:",
    "Northing:",       "Vessel Heading / COG:", "Line Name:", "Line Bearing:", "Line Bearing / Track Bearing:",
    "Track Bearing:",  "Cross Track Error:", "Velocity Across / Along:", "Format:", nullptr, "Logging:",
};

UINT AlignmentFormat(DWORD alignment)
{
    switch (alignment) {
    case 0: return DT_LEFT;
    case 1: return DT_CENTER;
    default: return DT_RIGHT;
    }
}

// The lines a text needs in a cell of the width (pixels) when wrapped at its
// words, as the painter wraps it; a word wider than the cell is broken.
int WrappedLineCount(const CWnd* grid, const CString& text, int width)
{
    if (width <= 0)
        return 1;
    auto extent = [grid](const CString& t) { return static_cast<int>(GetWindowTextExtent(grid, t.GetString(), t.GetLength()).cx); };
    int lines = 1;
    CString line;
    int start = 0;
    while (start < text.GetLength()) {
        int end = text.Find(' ', start);
        if (end < 0)
            end = text.GetLength();
        const CString word = text.Mid(start, end - start);
        start = end + 1;
        const CString joined = line.IsEmpty() ? word : line + " " + word;
        if (extent(joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.IsEmpty())
            ++lines;
        const int wide = extent(word);
        lines += (wide - 1) / width; // a word of its own, broken where it must be
        line = word;
    }
    return lines;
}

// The output row shows a status whole: one that does not fit its cell on one
// line is wrapped at its words and the row grows to hold it. Messages keep
// their one line (with the ellipsis of a long one).
void ShowOutputStatusWhole(CGridCtrl& grid, bool status, int oneLineHeight)
{
    CGridCell* cell = grid.GetCell(RESULT_ROW_OUTPUT, 1);
    if (!cell || grid.GetRowHeight(RESULT_ROW_OUTPUT) == 0)
        return;
    constexpr DWORD kOneLine = DT_SINGLELINE | DT_END_ELLIPSIS | DT_VCENTER;
    const int width = grid.GetColumnWidth(1) - 2 * static_cast<int>(cell->GetMargin());
    const CString text = cell->GetText();
    const int lines = status ? WrappedLineCount(&grid, text, width) : 1;
    if (lines <= 1) {
        cell->SetFormat((cell->GetFormat() & ~static_cast<DWORD>(DT_WORDBREAK)) | kOneLine);
        grid.SetRowHeight(RESULT_ROW_OUTPUT, oneLineHeight);
        return;
    }
    cell->SetFormat((cell->GetFormat() & ~kOneLine) | DT_WORDBREAK);
    const int lineHeight = static_cast<int>(GetWindowTextExtent(&grid, text.GetString(), text.GetLength()).cy);
    grid.SetRowHeight(RESULT_ROW_OUTPUT, oneLineHeight + (lines - 1) * lineHeight);
}

} // namespace

CString CHelmLinkDlg::OutputRowLabel() const
{
    BYTE address[4];
    m_shared.SysDef.GetIpv4Address(address);
    CString host;
    host.Format("%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
    CString label;
    label.Format("Output to %s:%d", host.GetString(), static_cast<int>(m_shared.SysDef.nPort));
    return label;
}

void CHelmLinkDlg::BuildResultsGrid()
{
    CGridCtrl& grid = m_resultsGrid;
    SetupGridCtrl(&grid, 2, kResultRowCount, nullptr, nullptr, 0, 0, TRUE);
    grid.EnableCellTitleTips(TRUE);
    grid.SetTitleTipBackClr(kLightGreen);
    const UINT alignment = AlignmentFormat(m_shared.Alignments);
    const POINT tipOffset{-1 - GetSystemMetrics(SM_CYHSCROLL), -16};
    for (int row = 0; row < kResultRowCount; ++row) {
        const bool output = row == RESULT_ROW_OUTPUT;
        CGridCell* label = SetupGridCell(&grid, nullptr, row, 0, output ? GCF_CHECK : GCF_READONLY | GCF_INFO_READONLY,
                                         output ? OutputRowLabel().GetString() : kResultLabels[row]);
        const UINT format = row == RESULT_ROW_LINE ? DT_CENTER : row == RESULT_ROW_LOGGING ? DT_LEFT : alignment;
        CGridCell* value = SetupGridCell(&grid, nullptr, row, 1, GCF_READONLY, "", format);
        int tip = 0;
        CGridCell* tipCell = label;
        switch (row) {
        case RESULT_ROW_XTE: tip = 4022; break;
        case RESULT_ROW_FORMAT: tip = 4001; break;
        case RESULT_ROW_OUTPUT:
            tip = 4028;
            tipCell = value;
            break;
        case RESULT_ROW_LOGGING: tip = 4031; break;
        default: break;
        }
        if (tip && tipCell)
            tipCell->SetTitleTip(TRUE, HRS_GetString(tip), tipOffset);
    }
    grid.SetItemText(RESULT_ROW_FORMAT, 1, GetFormatDisplayName(m_shared.Settings.GetFormat()));
    SizeGridColumns(&grid);
    grid.SetModified(FALSE);
}

void CHelmLinkDlg::FillResults()
{
    CGridCtrl& grid = m_resultsGrid;
    grid.SetRedraw(FALSE);
    CHelmLinkShared& s = m_shared;
    sResultsInput& in = m_resultsInput;
    in.Decimals = m_projectSettings.GetDecimalFormat();
    const CProjectSettingsData project = m_projectSettings.GetData();
    in.TrueBearings = project.m_nBearingReference == 0;
    in.VelocityFactor = SurveyUnitsToUnitType(1.0, project.m_nSpeedUnit);
    in.VelocityUnit = GetUnitAbbreviation(project.m_nSpeedUnit, true);
    in.SurveyUnit = GetUnitAbbr();
    in.Degree = GetSymbol(3);
    CString extraSentences;
    {
        CSingleLock lock(&s.Results, TRUE);
        in.Result = s.Results.Result;
        in.Message = s.Results.Message;
        in.Status = s.Results.Status;
        extraSentences = s.Results.ExtraSentences;
    }
    {
        CSingleLock lock(&s.Results, TRUE);
        in.TurnStatus = s.Results.TurnStatus;
        in.AreaState = s.Results.AreaState;
    }
    in.AreaDistance = s.Results.GetAreaDistance();
    in.Format = s.Settings.GetFormat();
    {
        CSingleLock lock(&s.Advanced, TRUE);
        in.DebugLogging = s.Advanced.DebugLogging;
    }
    in.LogsOpen = m_navigationLog.IsOpen() && m_settingsLog.IsOpen();
    const sNodeDef* node = s.Nodes.FindById(static_cast<LONG>(in.Result.nId));
    in.NodeKnown = node != nullptr;
    in.NodeName = node ? node->GetName().c_str() : "";
    in.TurnStart = s.TurnStart;
    in.TurnMode = s.TurnMode;
    in.VirtualMode = s.Virtual.Mode;
    in.BaselineLength = s.Virtual.BaselineLength;
    in.PredictedDistance = s.PredictedDistance;
    in.FormatFromOperator = s.FormatFromOperator;
    in.HoldYourHorses = s.HoldYourHorses;
    in.LineName = s.LineName.Get();
    in.LineBearing = s.LineBearing;
    in.TrackBearing = s.TrackBearing;
    in.CrossTrackError = s.CrossTrackError;
    in.TrackOffset = s.TrackOffset;
    in.XteOffset = s.XteOffset;
    in.XteScalefactor = s.XteScalefactor;
    in.VelocityAcross = s.VelocityAcross;
    in.VelocityAlong = s.VelocityAlong;
    in.Highlight = GetSysColor(COLOR_HIGHLIGHT);
    in.ButtonShadow = GetSysColor(COLOR_BTNSHADOW);

    const ResultRows rows = ComputeResultRows(in);
    const int height = GetSystemMetrics(SM_CYHSCROLL) + 1;
    for (int row = 0; row < kResultRowCount && row < grid.GetRowCount(); ++row) {
        const sResultRow& r = rows[row];
        grid.SetRowHeight(row, r.Shown ? height : 0);
        if (!r.Shown)
            continue;
        if (row == RESULT_ROW_OUTPUT)
            if (auto* check = dynamic_cast<CGridCellCheck*>(grid.GetCell(row, 0)))
                check->SetCheck(in.HoldYourHorses == 0);
        if (row != RESULT_ROW_FORMAT)
            grid.SetItemText(row, 1, r.Text);
        if (!r.KeepColours) {
            grid.SetItemFgColour(row, 1, r.TextColour);
            grid.SetItemBkColour(row, 1, r.BackColour);
        }
    }
    SizeGridColumns(&grid);
    ShowOutputStatusWhole(grid, !in.Status.IsEmpty(), height);
    grid.SetRedraw(TRUE);
    SizeGridColumns(&grid);
    grid.SetModified(FALSE);
    if (m_navigationLog.IsOpen()) {
        m_navigationLog.Write(extraSentences);
        m_navigationLog.Write(in.Message);
    }
}

void CHelmLinkDlg::OnResultsEdited(int row, int column)
{
    if (column != 0 || row != RESULT_ROW_OUTPUT || !m_resultsGrid.GetModified(row, column))
        return;
    const auto* check = dynamic_cast<const CGridCellCheck*>(m_resultsGrid.GetCell(row, column));
    if (!check)
        return;
    m_shared.HoldYourHorses = check->GetCheck() ? 0 : 1;
    FillResults();
}
