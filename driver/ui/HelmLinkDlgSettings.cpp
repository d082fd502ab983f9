// The main dialog's settings grid: built from the row table, filled from the
// driver settings, and turned back into settings and action codes when the
// operator ends an edit.
#include "driver/ui/HelmLinkDlg.h"
#include "platform/ui/Monitor.h"

#include "driver/controls/GridSetup.h"
#include "driver/core/AutopilotMessages.h"
#include "driver/ui/HelmLinkColours.h"
#include "driver/ui/NmeaTalker.h"
#include "driver/ui/SettingsRows.h"
#include "driver/ui/SymbolText.h"
#include "platform/imports/ResourceStrings.h"
#include "platform/imports/UnitLibrary.h"
#include "platform/mfc/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{

using namespace helmlink_colours;

// SettingsTipText treats ids up to and including this value as "no tip", so usable help ids such
// as 4002 start above it.
constexpr int kNoTip = 4000;

// The checks compare positions, so the result depends on the order of the SETTINGS_ROW constants,
// and the first match wins. A row inserted into the table takes the colour of the block it lands
// in.
COLORREF ValueBackColour(int row)
{
    if (row >= SETTINGS_ROW_VIRTUAL && row <= SETTINGS_ROW_BASELINE_LENGTH)
        return kLightBlue;
    if (row >= SETTINGS_ROW_SURVEY_AREA)
        return kLightRed;
    if (row >= SETTINGS_ROW_AUTO_TURN)
        return CLR_DEFAULT;
    return kLightGreen;
}

// The arguments go through C varargs, so nothing converts them to fit the format. Callers cast
// each wrapped settings field to int or double and pass strings by GetString(), as
// SettingsValueText does.
CString Printf(const char* format, auto... values)
{
    CString text;
    text.Format(format, values...);
    return text;
}

// A whole number from a double, within the range of LONG.
LONG Truncate(double value)
{
    // The clamp comes before the cast because converting a double outside the range of LONG is
    // undefined. So 1e12 gives 2147483647 and -2.7 gives -2. The clamp does not catch a NaN; the
    // callers exclude it by reading their number through ReadSettingsNumber first.
    const double limited = std::clamp(std::trunc(value), static_cast<double>(std::numeric_limits<LONG>::min()),
                                      static_cast<double>(std::numeric_limits<LONG>::max()));
    return static_cast<LONG>(limited);
}

} // namespace

// Gathers the values that decide which rows are visible, for FillSettingsValues to hand to
// IsSettingsRowShown. Both swath fields come from one copy of the coverage settings, so they
// belong to the same state.
sSettingsShowState CHelmLinkDlg::SettingsShowState()
{
    sSettingsShowState state;
    state.ShowSetup = m_showSetup;
    state.FormatFromOperator = m_shared.FormatFromOperator;
    state.Format = m_shared.Settings.GetFormat();
    state.VirtualMode = m_shared.Virtual.Mode;
    state.NodeId = m_shared.NodeId;
    state.TurnStart = m_shared.TurnStart;
    const sCoverageSettings coverage = m_shared.Coverage.Get();
    state.TurnSwathLineType = coverage.TurnSwathLineType;
    state.TurnSwathOfftrack = coverage.TurnSwathOfftrack;
    return state;
}

// Returns the text and value pairs of one drop-down row. This is more than a query: building the
// node or computation list also resets a stored selection that the new list no longer offers.
SettingsOptions CHelmLinkDlg::SettingsRowOptions(int row, LONG format)
{
    SettingsOptions options;
    switch (row) {
    case SETTINGS_ROW_NODE: {
        options = {{"[Steered Node]", -1}, {"[Computation Setup]", -2}};
        bool offered = false;
        // The lock is held to the end of this case block, so finding the setup, walking the nodes
        // and resetting NodeId all happen under one hold.
        CSingleLock lock(&m_shared.SetupLock, TRUE);
        const CAdjustDef* setup = m_shared.Setups().FindById(m_shared.AdjId);
        for (POSITION pos = m_shared.Nodes.GetHeadPosition(); pos;) {
            const sNodeDef* node = m_shared.Nodes.GetNextRecord(pos);
            if (!node || node->nType != 4)
                continue;
            // If a setup was found for AdjId, nodes it does not use are left out. If none was
            // found, this test filters nothing and each node of type 4 is offered.
            if (setup && !setup->UsesNode(node->nId, TRUE))
                continue;
            options.emplace_back(node->GetName().c_str(), node->nId);
            offered = offered || node->nId == m_shared.NodeId;
        }
        // Only positive ids are checked, because -1 and -2 are the fixed entries at the head of
        // the list. With NodeId 7 and a setup that does not use node 7, the selection falls back
        // to 0.
        if (m_shared.NodeId > 0 && !offered)
            m_shared.NodeId = 0;
        break;
    }
    case SETTINGS_ROW_COMPUTATION: {
        options = {{HRS_GetString(IDS_FROM_PRIORITY_LIST), -1}};
        CSingleLock lock(&m_shared.SetupLock, TRUE);
        const CAdjDefList& setups = m_shared.Setups();
        bool known = false;
        for (int i = 0; i < static_cast<int>(setups.GetCount()); ++i) {
            const CAdjustDef* setup = setups.GetAt(i);
            if (!setup)
                continue;
            const sAdjustDef& def = setup->GetDef();
            // strnlen stops at kNameLength, so a name that fills the whole field without a
            // terminator is still read within its bounds.
            options.emplace_back(CString(std::string(def.szName, strnlen(def.szName, sAdjustDef::kNameLength)).c_str()),
                                 def.nId);
            known = known || def.nId == m_shared.AdjId;
        }
        // -1 is the priority list entry and is valid whatever setups exist. Any other id must
        // belong to a listed setup or it falls back to 0.
        if (m_shared.AdjId != -1 && !known)
            m_shared.AdjId = 0;
        break;
    }
    case SETTINGS_ROW_XTE_UNIT:
        for (int unit : {1, 2, 13})
            options.emplace_back(GetUnitName(unit), unit);
        break;
    default: options = FixedSettingsOptions(row, format); break;
    }
    return options;
}

// Starts from the row's own help id and replaces it for the two rows whose help depends on the
// format. Format 2, for example, gives track offset 4004 and turn rate no tip. An empty result
// tells BuildSettingsGrid to take the label's tip away.
CString CHelmLinkDlg::SettingsTipText(int row, LONG format) const
{
    int id = SettingsRowSpec(row).HelpId;
    if (row == SETTINGS_ROW_TRACK_OFFSET)
        id = format == 1 ? 4002 : format == 2 ? 4004 : kNoTip;
    else if (row == SETTINGS_ROW_TURN_RATE)
        id = format == 1 ? 4003 : kNoTip;
    if (!m_shared.ShowTooltips || id <= kNoTip)
        return CString();
    if (row == SETTINGS_ROW_TALKER) {
        // The example is what goes out: TNT keeps its own prefix whatever the talker.
        const CString talker = format == FORMAT_TNT ? CString(kTntTalker) : m_shared.NmeaTalker.Get();
        // The resource text is itself the format string, so its placeholders must match these two
        // arguments in number, order and type.
        return Printf(HRS_GetString(id), talker.GetString(), FormatSentenceWord(format));
    }
    return HRS_GetString(id);
}

// Prepares cells, option lists, background colours and tips, but leaves the value column empty.
// FillSettingsValues has to follow, and in that order, because it looks up its drop-down texts in
// the lists made here.
void CHelmLinkDlg::BuildSettingsGrid()
{
    CGridCtrl& grid = m_settingsGrid;
    SetupGridCtrl(&grid, 2, kSettingsRowCount, &m_btnData, nullptr, 0, 1, TRUE);
    grid.EnableCellTitleTips(TRUE);
    grid.SetTitleTipBackClr(kLightGreen);
    const LONG format = m_shared.Settings.GetFormat();
    // Moves the tip left by 4 pixels plus the scroll bar height, and up by 16. With a scroll bar
    // of 17 pixels the offset is -21, -16.
    const POINT tipOffset{-4 - GetSystemMetrics(SM_CYHSCROLL), -16};
    for (int row = 0; row < kSettingsRowCount; ++row) {
        const sSettingsRowSpec& spec = SettingsRowSpec(row);
        CGridCell* label = SetupGridCell(&grid, &m_btnData, row, 0, GCF_FIXED_INFO, spec.Label);
        DWORD flags = GCF_EDIT;
        CStringArray texts;
        CDWordArray data;
        if (spec.Kind == eSettingsCell::DropDown) {
            flags = GCF_COMBO;
            // Both arrays grow together, so the same index holds an option's text and its value.
            // The cast turns -1 into 0xFFFFFFFF; SettingsOptionText casts the same way, so
            // negative values are still found.
            for (const auto& [text, value] : SettingsRowOptions(row, format)) {
                texts.Add(text);
                data.Add(static_cast<DWORD>(value));
            }
        } else if (spec.Kind == eSettingsCell::AdvancedButton) {
            // The text of this cell is a summary made by SettingsValueText and OnSettingsEdited
            // has no case to store it, hence read-only with a browse button.
            flags = GCF_EDIT | GCF_INFO_READONLY | GCF_BROWSE;
        }
        if (CGridCell* value = SetupGridCell(&grid, &m_btnData, row, 1, flags, "", 0, 0, -1,
                                             texts.GetSize() ? &texts : nullptr, texts.GetSize() ? &data : nullptr))
            value->SetBackClr(ValueBackColour(row));
        const CString tip = SettingsTipText(row, format);
        // A rebuilt grid keeps its cells: a row without a tip loses the old one.
        if (label)
            label->SetTitleTip(!tip.IsEmpty(), tip, tipOffset);
    }
    SizeGridColumns(&grid);
    // Filling cells from code is not an operator's edit, so the flag is cleared again.
    grid.SetModified(FALSE);
}

// Finds the text for a stored value in the cell's own option list. The list must be current: after
// a change that alters the options, the grid is built again before this is called. A cell that is
// not a drop-down gives an empty string.
CString CHelmLinkDlg::SettingsOptionText(int row, LONG value) const
{
    const auto* combo = dynamic_cast<const CGridCellCombo*>(m_settingsGrid.GetCell(row, 1));
    return combo ? combo->GetTextByData(static_cast<DWORD>(value)) : CString();
}

// Makes the text for the value column. Numeric rows put the number first and the unit after it,
// because ReadSettingsNumber reads only the leading number when the same text comes back from an
// edit: "50 [m]" is read as 50.
CString CHelmLinkDlg::SettingsValueText(int row)
{
    // This is a printf format for one floating point number, which is why the values printed with
    // it are doubles or are cast to double.
    const CString decimals = m_projectSettings.GetDecimalFormat();
    const CString unit = GetUnitAbbr();
    const sCoverageSettings coverage = m_shared.Coverage.Get();
    switch (row) {
    case SETTINGS_ROW_SETUP: return SettingsOptionText(row, m_showSetup);
    case SETTINGS_ROW_ADVANCED: {
        std::map<LONG, bool> systemUse;
        m_shared.Settings.GetSystemUse(systemUse);
        CString text;
        // The map runs in ascending id order, so the summary keeps a steady order, for example "A
        // used, B not used". An id with no system definition still gets an entry, with an empty
        // name.
        for (const auto& [id, used] : systemUse) {
            const sSysDef* system = m_shared.Systems.FindById(id);
            if (!text.IsEmpty())
                text += ", ";
            text.AppendFormat("%s %s", system ? system->GetName().c_str() : "", used ? "used" : "not used");
        }
        return text;
    }
    case SETTINGS_ROW_FORMAT: return SettingsOptionText(row, m_shared.Settings.GetFormat());
    case SETTINGS_ROW_ADDITIONAL: return SettingsOptionText(row, m_shared.IncludeRmbRmc);
    case SETTINGS_ROW_VIRTUAL: return SettingsOptionText(row, m_shared.Virtual.Mode);
    case SETTINGS_ROW_PREDICTION: return Printf("%d [sec]", static_cast<int>(m_shared.Virtual.PredictionTime));
    case SETTINGS_ROW_BASELINE_DIRECTION: return SettingsOptionText(row, m_shared.Virtual.BaselineDirection);
    case SETTINGS_ROW_BASELINE_LENGTH:
        return Printf("%d [%s]", static_cast<int>(m_shared.Virtual.BaselineLength), unit.GetString());
    case SETTINGS_ROW_NODE: return SettingsOptionText(row, m_shared.NodeId);
    case SETTINGS_ROW_COMPUTATION: return SettingsOptionText(row, m_shared.AdjId);
    case SETTINGS_ROW_TALKER: return m_shared.NmeaTalker.Get();
    case SETTINGS_ROW_XTE_UNIT: return SettingsOptionText(row, m_shared.XteUnit);
    case SETTINGS_ROW_XTE_RESOLUTION: return SettingsOptionText(row, m_shared.XteResolution);
    case SETTINGS_ROW_XTE_OFFSET: return Printf(decimals, static_cast<double>(m_shared.XteOffset));
    case SETTINGS_ROW_XTE_SCALE: return Printf(decimals, static_cast<double>(m_shared.XteScalefactor));
    case SETTINGS_ROW_TRACK_OFFSET: return Printf(decimals, static_cast<double>(m_shared.TrackOffset));
    case SETTINGS_ROW_TURN_RATE: return Printf(decimals, static_cast<double>(m_shared.MaxTurnRate));
    case SETTINGS_ROW_TURN_ANGLE:
        return Printf("%d%s", static_cast<int>(m_shared.TurnMaxTurnAngle), GetSymbol(3).GetString());
    case SETTINGS_ROW_RUN_OUT:
        return Printf(decimals + " [%s]", static_cast<double>(m_shared.TurnRunOut), unit.GetString());
    case SETTINGS_ROW_MIN_RADIUS:
        // Shown without decimals, so a stored 12.6 reads as 13.
        return Printf("%.0lf [%s]", static_cast<double>(m_shared.TurnMinRadius), unit.GetString());
    case SETTINGS_ROW_RUN_IN:
        return Printf(decimals + " [%s]", static_cast<double>(m_shared.TurnRunIn), unit.GetString());
    case SETTINGS_ROW_AUTO_TURN: return SettingsOptionText(row, m_shared.TurnMode);
    case SETTINGS_ROW_START: return SettingsOptionText(row, m_shared.TurnStart);
    case SETTINGS_ROW_STOP: return SettingsOptionText(row, m_shared.TurnStop);
    case SETTINGS_ROW_TURN_TO: return SettingsOptionText(row, coverage.TurnMoveDirection);
    case SETTINGS_ROW_TURNING_LINE: return SettingsOptionText(row, coverage.TurnSwathLineType);
    case SETTINGS_ROW_DAMPING: return SettingsOptionText(row, coverage.TurnDampingFactor);
    case SETTINGS_ROW_OFFTRACK: return SettingsOptionText(row, coverage.TurnSwathOfftrack);
    case SETTINGS_ROW_OVERLAP: return Printf("%d [%%]", static_cast<int>(coverage.TurnOverlapPercentage));
    case SETTINGS_ROW_EXTRA_OFFSET: return Printf(decimals + " [%s]", coverage.TurnExtraOfftrack, unit.GetString());
    default: return CString();
    }
}

// Red marks a missing choice, a talker other than "PR" in format 7, or a correction away from its
// neutral value, which is 0 for the offset and 1 for the scale. CLR_DEFAULT tells
// FillSettingsValues to leave the text colour as it is.
COLORREF CHelmLinkDlg::SettingsTextColour(int row, const CString& text)
{
    switch (row) {
    case SETTINGS_ROW_FORMAT:
    case SETTINGS_ROW_SURVEY_AREA: return text == "[ None ]" ? kRed : GetSysColor(COLOR_WINDOWTEXT);
    case SETTINGS_ROW_TALKER:
        return text == "--" || (m_shared.Settings.GetFormat() == 7 && text != "PR") ? kRed
                                                                                      : GetSysColor(COLOR_ACTIVECAPTION);
    case SETTINGS_ROW_XTE_OFFSET: return m_shared.XteOffset != 0.0 ? kRed : GetSysColor(COLOR_WINDOWTEXT);
    case SETTINGS_ROW_XTE_SCALE: return m_shared.XteScalefactor != 1.0 ? kRed : GetSysColor(COLOR_WINDOWTEXT);
    default: return CLR_DEFAULT;
    }
}

// Writes the current settings into the grid that BuildSettingsGrid prepared. Hidden rows stay in
// the grid with height 0, so a row index always equals its SETTINGS_ROW constant and the edit
// handler needs no translation. Their text is not updated until they are shown again.
void CHelmLinkDlg::FillSettingsValues()
{
    CGridCtrl& grid = m_settingsGrid;
    const sSettingsShowState state = SettingsShowState();
    const int height = grid.GetDefCellHeight(FALSE, FALSE);
    // The second bound keeps the loop inside a grid that has fewer rows than the table.
    for (int row = 0; row < kSettingsRowCount && row < grid.GetRowCount(); ++row) {
        const bool shown = IsSettingsRowShown(row, state);
        grid.SetRowHeight(row, shown ? height : 0);
        if (!shown)
            continue;
        const CString text = SettingsValueText(row);
        grid.SetItemText(row, 1, text);
        const COLORREF colour = SettingsTextColour(row, text);
        if (colour != CLR_DEFAULT)
            grid.SetItemFgColour(row, 1, colour);
    }
    // Replaces the colour BuildSettingsGrid gave this cell. A rebuild brings that colour back, so
    // white is set again at each fill.
    grid.SetItemBkColour(SETTINGS_ROW_ADVANCED, 1, kWhite);
    SizeGridColumns(&grid);
    grid.SetModified(FALSE);
    LONG action;
    {
        // The lock covers only the read of the action code and is released before the calls to the
        // button windows.
        CSingleLock lock(&m_shared.Settings, TRUE);
        action = m_shared.Settings.ActionCode;
    }
    // Both buttons are usable only while the action code reads 0. OnSettingsEdited sets its action
    // before it refreshes, so this fill already works with the state after the edit.
    m_btnRemove.EnableWindow(action == 0);
    m_btnCalculate.EnableWindow(action == 0);
}

// An index of -1 stands for no cell, so this removes both the focus and the selected range.
void CHelmLinkDlg::ClearSettingsSelection()
{
    m_settingsGrid.SetFocusCell(-1, -1);
    m_settingsGrid.SetSelectedRange(-1, -1, -1, -1);
}

// On false the operator has already been told and the grid already refilled, so a caller only has
// to leave its case. The output number is written only on success.
bool CHelmLinkDlg::ReadSettingsNumber(int row, const CString& text, double& number)
{
    // The C rule reads what stands at the start ("50 m" is 50). A text with
    // no number there, or one that is not finite, would reach the output as
    // 0 or as "nan": it is refused and the field keeps its value.
    const char* start = text.GetString();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    // With "abc" nothing is consumed and end stays at start. "1e999" is consumed but yields
    // infinity, so the second test is needed to refuse it.
    if (end != start && std::isfinite(value)) {
        number = value;
        return true;
    }
    RefuseSettingsEntry(row, text);
    return false;
}

// The refill after the message puts the stored value back over the rejected text. No setting has
// to be restored, because callers check the entry before they store anything.
void CHelmLinkDlg::RefuseSettingsEntry(int row, const CString& text)
{
    CString message;
    message.Format("\"%s\" is not a valid entry for \"%s\"; the setting keeps its value.", text.GetString(),
                   SettingsRowSpec(row).Label);
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    FillSettingsValues();
}

// Shows the new state first and then logs it. Callers give the span of rows an edit can affect, or
// one row and -1.
void CHelmLinkDlg::RefreshSettings(int firstRow, int lastRow)
{
    FillSettingsValues();
    WriteSettingsLog(firstRow, lastRow);
}

// Follows edits of the format, virtual mode, turn mode and turn start, and a change of the system
// colours. The grid is built first so that the fill has cells to write to.
void CHelmLinkDlg::RebuildResults()
{
    BuildResultsGrid();
    FillResults();
}

// Reads the edited cell back, compares it with the stored setting and, in the typical case, stores
// it, sets an action code, rebuilds and refreshes, in that order. The comparison keeps an edit
// that changes nothing from causing a rebuild, a log entry or an action.
void CHelmLinkDlg::OnSettingsEdited(int row, int column)
{
    CGridCtrl& grid = m_settingsGrid;
    if (column != 1)
        return;
    if (row < 0 || row >= kSettingsRowCount) {
        grid.SetModified(FALSE);
        return;
    }
    // Text and value are taken before the switch, because a rebuild in one of the cases writes
    // empty text into this cell.
    const CString text = grid.GetItemText(row, 1);
    const auto* combo = dynamic_cast<const CGridCellCombo*>(grid.GetCell(row, 1));
    // Turns the chosen text back into its option value; the conversion to LONG makes 0xFFFFFFFF -1
    // again. Cells without a list get 0, which is harmless because the numeric and talker cases
    // work from the text.
    const LONG value = combo ? combo->GetDataByText(text) : 0;
    CHelmLinkShared& s = m_shared;
    // This is a working copy. A changed field takes effect only when the whole structure goes back
    // through Coverage.Set.
    sCoverageSettings coverage = s.Coverage.Get();
    double number = 0.0;
    // The field must be a member of the local coverage copy, since that copy is what gets stored.
    // A reference to anything else would be changed without reaching Coverage.Set.
    auto changeCoverage = [&](LONG& field, bool rebuild) {
        if (value == field)
            return;
        field = value;
        s.Coverage.Set(coverage);
        s.Settings.SetAction(ACTION_COVERAGE_SETTINGS);
        if (rebuild) {
            BuildSettingsGrid();
            RefreshSettings(row, -1);
        }
    };
    switch (row) {
    case SETTINGS_ROW_SETUP:
        if (value != m_showSetup) {
            m_showSetup = value;
            BuildSettingsGrid();
            RefreshSettings(row, -1);
        }
        break;
    case SETTINGS_ROW_FORMAT:
        if (value != s.Settings.GetFormat()) {
            s.Settings.SetFormat(value);
            s.Settings.SetAction(ACTION_FORMAT);
            // The format feeds the option lists, the tips and the choice of visible rows, so a
            // refill alone would leave old lists and tips behind.
            BuildSettingsGrid();
            RefreshSettings(SETTINGS_ROW_FORMAT, SETTINGS_ROW_XTE_SCALE);
            RebuildResults();
        }
        break;
    case SETTINGS_ROW_ADDITIONAL:
        if (value != s.IncludeRmbRmc) {
            s.IncludeRmbRmc = value;
            BuildSettingsGrid();
            RefreshSettings(row, -1);
        }
        break;
    case SETTINGS_ROW_VIRTUAL:
        if (value != s.Virtual.Mode) {
            s.Virtual.Mode = value;
            // The virtual mode, the node and the computation all lead to the same action code.
            s.Settings.SetAction(ACTION_SELECT_NODE);
            BuildSettingsGrid();
            RefreshSettings(SETTINGS_ROW_VIRTUAL, SETTINGS_ROW_BASELINE_LENGTH);
            RebuildResults();
        }
        break;
    case SETTINGS_ROW_PREDICTION:
        if (ReadSettingsNumber(row, text, number)) {
            // Negative times become 0 and fractions are cut: "-5" is stored as 0 and "2.9" as 2.
            // Each valid entry refreshes the row, which also puts the text back into its usual
            // form.
            s.Virtual.PredictionTime = std::max<LONG>(Truncate(number), 0);
            RefreshSettings(row, -1);
        }
        break;
    case SETTINGS_ROW_BASELINE_DIRECTION:
        if (value != s.Virtual.BaselineDirection) {
            s.Virtual.BaselineDirection = value;
            RefreshSettings(row, -1);
        }
        break;
    case SETTINGS_ROW_BASELINE_LENGTH:
        if (ReadSettingsNumber(row, text, number)) {
            s.Virtual.BaselineLength = Truncate(number);
            RefreshSettings(row, -1);
        }
        break;
    case SETTINGS_ROW_NODE:
        if (value != s.NodeId) {
            s.NodeId = value;
            s.Settings.SetAction(ACTION_SELECT_NODE);
            BuildSettingsGrid();
            RefreshSettings(SETTINGS_ROW_NODE, SETTINGS_ROW_COMPUTATION);
        }
        break;
    case SETTINGS_ROW_COMPUTATION:
        if (value != s.AdjId) {
            s.AdjId = value;
            s.Settings.SetAction(ACTION_SELECT_NODE);
            // AdjId must be stored before this rebuild: SettingsRowOptions filters the nodes by
            // the new setup and sets NodeId to 0 if that setup does not use the node.
            BuildSettingsGrid();
            RefreshSettings(row, -1);
        }
        break;
    case SETTINGS_ROW_TALKER:
        if (text != s.NmeaTalker.Get()) {
            CString talker;
            // What is stored is the talker this call hands back, not the raw text from the cell.
            if (!TakeNmeaTalker(text, talker)) {
                RefuseSettingsEntry(row, text);
                break;
            }
            s.NmeaTalker.Set(talker);
            BuildSettingsGrid();
            RefreshSettings(row, -1);
        }
        break;
    case SETTINGS_ROW_XTE_UNIT:
    case SETTINGS_ROW_XTE_RESOLUTION: {
        RelaxedValue<LONG>& field = row == SETTINGS_ROW_XTE_UNIT ? s.XteUnit : s.XteResolution;
        if (value != field) {
            field = value;
            BuildSettingsGrid();
            RefreshSettings(row, -1);
        }
        break;
    }
    case SETTINGS_ROW_XTE_OFFSET:
        if (ReadSettingsNumber(row, text, number) && number != s.XteOffset) {
            s.XteOffset = number;
            RefreshSettings(row, -1);
        }
        break;
    case SETTINGS_ROW_XTE_SCALE:
        // The sign is dropped both for the comparison and for storing, so -2 is stored as 2, and
        // entering -2 over a stored 2 counts as no change.
        if (ReadSettingsNumber(row, text, number) && std::fabs(number) != s.XteScalefactor) {
            s.XteScalefactor = std::fabs(number);
            RefreshSettings(row, -1);
        }
        break;
    case SETTINGS_ROW_TRACK_OFFSET:
        if (ReadSettingsNumber(row, text, number))
            s.TrackOffset = number;
        break;
    case SETTINGS_ROW_TURN_RATE:
        // The limited value is compared, not the typed one: 45 over a stored 30 is no change, and
        // 0.2 is stored as 1.
        if (ReadSettingsNumber(row, text, number) && std::clamp(number, 1.0, 30.0) != s.MaxTurnRate) {
            s.MaxTurnRate = std::clamp(number, 1.0, 30.0);
            RefreshSettings(row, -1);
        }
        break;
    case SETTINGS_ROW_TURN_ANGLE:
        // Fractions are cut before the limits apply, so 12.9 gives 12, while 0.9 first becomes 0
        // and is then raised to 1.
        if (ReadSettingsNumber(row, text, number) && std::clamp<LONG>(Truncate(number), 1, 30) != s.TurnMaxTurnAngle) {
            s.TurnMaxTurnAngle = std::clamp<LONG>(Truncate(number), 1, 30);
            RefreshSettings(row, -1);
        }
        break;
    case SETTINGS_ROW_RUN_OUT:
    case SETTINGS_ROW_RUN_IN:
    case SETTINGS_ROW_MIN_RADIUS:
    case SETTINGS_ROW_EXTRA_OFFSET: {
        if (!ReadSettingsNumber(row, text, number))
            break;
        // Only the radius is held at zero or above; the other three distances keep a negative
        // entry.
        if (row == SETTINGS_ROW_MIN_RADIUS && !(number > 0.0))
            number = 0.0;
        // The last branch stands for the extra offset, here and in the assignments below. A row
        // added to these case labels needs its own branch in both chains, or it would read and
        // change the extra offset.
        const double current = row == SETTINGS_ROW_RUN_OUT      ? s.TurnRunOut.Get()
                               : row == SETTINGS_ROW_RUN_IN     ? s.TurnRunIn.Get()
                               : row == SETTINGS_ROW_MIN_RADIUS ? s.TurnMinRadius.Get()
                                                                : coverage.TurnExtraOfftrack;
        if (number == current)
            break;
        if (row == SETTINGS_ROW_RUN_OUT)
            s.TurnRunOut = number;
        else if (row == SETTINGS_ROW_RUN_IN)
            s.TurnRunIn = number;
        else if (row == SETTINGS_ROW_MIN_RADIUS)
            s.TurnMinRadius = number;
        else {
            coverage.TurnExtraOfftrack = number;
            s.Coverage.Set(coverage);
        }
        s.Settings.SetAction(ACTION_COVERAGE_SETTINGS);
        RefreshSettings(row, -1);
        break;
    }
    case SETTINGS_ROW_AUTO_TURN:
        if (value != s.TurnMode) {
            s.TurnMode = value;
            // Turn start 2 is kept only with turn mode 2. Leaving that mode with start 2 stores
            // start 1, and this happens before the rebuild so that both grids show the corrected
            // start.
            if (s.TurnStart == 2 && value != 2)
                s.TurnStart = 1;
            BuildSettingsGrid();
            RefreshSettings(SETTINGS_ROW_AUTO_TURN, SETTINGS_ROW_EXTRA_OFFSET);
            RebuildResults();
        }
        break;
    case SETTINGS_ROW_START:
        if (value != s.TurnStart) {
            s.TurnStart = value;
            BuildSettingsGrid();
            RefreshSettings(row, -1);
            RebuildResults();
        }
        break;
    case SETTINGS_ROW_STOP:
        if (value != s.TurnStop) {
            s.TurnStop = value;
            s.Settings.SetAction(ACTION_COVERAGE_SETTINGS);
            BuildSettingsGrid();
            RefreshSettings(row, -1);
        }
        break;
    case SETTINGS_ROW_TURNING_LINE: changeCoverage(coverage.TurnSwathLineType, true); break;
    case SETTINGS_ROW_DAMPING: changeCoverage(coverage.TurnDampingFactor, true); break;
    case SETTINGS_ROW_OFFTRACK: changeCoverage(coverage.TurnSwathOfftrack, true); break;
    case SETTINGS_ROW_TURN_TO: changeCoverage(coverage.TurnMoveDirection, false); break;
    case SETTINGS_ROW_OVERLAP:
        if (ReadSettingsNumber(row, text, number)) {
            // Limits a whole percentage to 0 to 100: "33.7" gives 33 and "150" gives 100.
            const LONG overlap = std::clamp<LONG>(Truncate(number), 0, 100);
            if (overlap != coverage.TurnOverlapPercentage) {
                coverage.TurnOverlapPercentage = overlap;
                s.Coverage.Set(coverage);
                s.Settings.SetAction(ACTION_COVERAGE_SETTINGS);
                RefreshSettings(row, -1);
            }
        }
        break;
    default: break;
    }
    // Reached after refused and unchanged entries too, so each edit of a valid row counts as
    // handled.
    grid.SetModified(FALSE);
}
