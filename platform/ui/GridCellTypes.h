// The grid's cell classes with a control of their own: CGridCellCheck (a
// check box), CGridCellCombo (a drop-down list), CGridCellDateTime (a date or
// time picker) and CGridBtnCell (up to four buttons over shared CBtnDataBase
// data). Each is made by the grid through SetCellType.
#pragma once

#include "platform/mfc/Collections.h"
#include "platform/mfc/Time.h"
#include "platform/ui/GridCell.h"
#include "platform/ui/Messages.h"

#include <string>
#include <utility>
#include <vector>

class CGridCellCheck : public CGridCell
{
    DECLARE_DYNCREATE(CGridCellCheck)

  public:
    // The previous check state.
    BOOL SetCheck(BOOL bChecked = TRUE);
    BOOL GetCheck() const { return m_checked; }
    // A disabled box is drawn inactive and ignores clicks.
    void EnableCheck(BOOL bEnable) { m_checkEnabled = bEnable ? TRUE : FALSE; }
    BOOL IsCheckEnabled() const { return m_checkEnabled; }

    // The box has no text editor; a click anywhere on the cell toggles it.
    BOOL CanEdit() const override { return FALSE; }
    BOOL OnClick(POINT pointInCell, SIZE cellSize) override;

  private:
    BOOL m_checked = FALSE;
    BOOL m_checkEnabled = TRUE;
};

// The drop-down list cell. Next to the option texts it keeps one 32-bit item
// data value per option; the two lists are valid only while they hold the
// same number of entries. The look-ups by text ignore case.
class CGridCellCombo : public CGridCell
{
    DECLARE_DYNCREATE(CGridCellCombo)

  public:
    // CBS_DROPDOWN (any text may be typed) or CBS_DROPDOWNLIST (only an
    // option), optionally with CBS_SORT.
    void SetStyle(DWORD dwStyle) { m_style = dwStyle; }
    DWORD GetStyle() const { return m_style; }
    // The drop-down button is drawn always, not only while editing.
    void SetShowButtonAlways(BOOL bShow) { m_buttonAlways = bShow ? TRUE : FALSE; }
    BOOL GetShowButtonAlways() const { return m_buttonAlways; }

    // Option lists. Replaces the texts; the item data stay as they are.
    void SetOptions(const CStringArray& ar);
    // Clears both lists; FALSE with both left empty when the counts differ.
    BOOL SetOptions(const CStringArray& ar, const CDWordArray& data);
    // As above, each text converted from UTF-8.
    BOOL SetOptions(const std::vector<std::string>& texts, const std::vector<DWORD>& data);
    // Clears both lists and appends each (UTF-8 text, item data) pair.
    void SetOptions(const std::vector<std::pair<std::string, DWORD>>& options);
    void GetOptions(CStringArray& ar) const;
    void GetOptions(CStringArray& ar, CDWordArray& data) const;
    void GetOptions(std::vector<std::string>& texts, std::vector<DWORD>& data) const;
    // As many pairs as both lists hold.
    std::vector<std::pair<std::string, DWORD>> GetOptions() const;

    // -1 when no option has the text, the list is empty or the lists differ.
    int GetDataByText(LPCSTR szText) const;
    int GetDataByTextOrZero(LPCSTR szText) const;
    // Empty when no option has the value.
    CString GetTextByData(DWORD dwData) const;
    // Empty for an index out of range.
    CString GetOptionText(int nIndex) const;
    // FALSE with 0 and an empty text when either list is empty.
    BOOL GetFirstOption(DWORD& dwData, CString& text) const;
    BOOL GetLastOption(DWORD& dwData, CString& text) const;
    int FindIndexByData(DWORD dwData) const;
    int FindIndexByText(LPCSTR szText) const;

    // The kit's own option access, for the grid and its in-place list.
    const CStringArray& OptionTexts() const { return m_options; }
    const CDWordArray& OptionData() const { return m_optionData; }

    // The drop-down button: a horizontal scroll bar's arrow wide.
    int GetControlWidth() const override;
    // A drop-down list takes only the text of an option (the option's own
    // spelling); any other text leaves the cell as it was.
    void EndEdit(const CString& text) override;

  private:
    bool ListsAgree() const { return m_options.GetSize() == m_optionData.GetSize(); }

    CStringArray m_options;
    CDWordArray m_optionData;
    DWORD m_style = CBS_DROPDOWN;
    BOOL m_buttonAlways = FALSE;
};

// Picker styles of a date or time cell.
inline constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
inline constexpr DWORD DTS_UPDOWN = 0x0001;
inline constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
inline constexpr DWORD DTS_TIMEFORMAT = 0x0009;

class CGridCellDateTime : public CGridCell
{
    DECLARE_DYNCREATE(CGridCellDateTime)

  public:
    // DTS_TIMEFORMAT gives a time picker, anything else a date picker.
    void SetPickerStyle(DWORD dwStyle);
    DWORD GetPickerStyle() const { return m_pickerStyle; }
    // The value in seconds since 1970 (UTC); the text follows it, in the
    // platform's locale (English, United States: "M/d/yyyy", "h:mm:ss tt").
    void SetTime(CTime time);
    CTime GetTime() const { return m_time; }

  private:
    void UpdateText();

    DWORD m_pickerStyle = DTS_SHORTDATEFORMAT;
    CTime m_time;
};

// Control types and states of a button cell's buttons (the frame-control
// kinds the display backend draws).
inline constexpr UINT DFC_SCROLL = 3;
inline constexpr UINT DFC_BUTTON = 4;
inline constexpr UINT DFCS_SCROLLUP = 0x0000;
inline constexpr UINT DFCS_SCROLLDOWN = 0x0001;
inline constexpr UINT DFCS_BUTTONPUSH = 0x0010;
inline constexpr UINT DFCS_INACTIVE = 0x0100;
inline constexpr UINT DFCS_PUSHED = 0x0200;

// What the button cells of one grid share: the grid they belong to.
class CBtnDataBase
{
  public:
    void SetGrid(CGridCtrl* pGrid) { m_pGrid = pGrid; }
    CGridCtrl* GetGrid() const { return m_pGrid; }

  private:
    CGridCtrl* m_pGrid = nullptr;
};

class CGridBtnCell : public CGridCell
{
    DECLARE_DYNCREATE(CGridBtnCell)

  public:
    enum CTL_ALIGN { CTL_ALIGN_CENTER, CTL_ALIGN_LEFT, CTL_ALIGN_RIGHT };
    static constexpr int kMaxButtons = 4;

    void SetBtnDataBase(CBtnDataBase* pData) { m_pBtnData = pData; }
    CBtnDataBase* GetBtnDataBase() const { return m_pBtnData; }

    // Sets up button nIndex (0 to 3): its control type and state, its place,
    // its width in pixels (0: the whole cell), whether it takes clicks and
    // its text. FALSE for an index out of range. Buttons are kept in index
    // order; a button set up beyond the count extends it.
    BOOL SetupBtn(int nIndex, UINT nType, UINT nState, CTL_ALIGN align, int nWidth, BOOL bClickable,
                  LPCSTR szText);
    // Removes every button.
    void RemoveBtns() { m_buttons.clear(); }
    int GetBtnCount() const { return static_cast<int>(m_buttons.size()); }
    UINT GetCtlType(int nIndex) const;
    UINT GetDrawCtlState(int nIndex) const;
    void SetDrawCtlState(int nIndex, UINT nState);
    CTL_ALIGN GetCtlAlign(int nIndex) const;
    int GetCtlWidth(int nIndex) const;
    CString GetCtlText(int nIndex) const;
    // The button's rectangle in a cell of that size (0,0 its top-left
    // corner): right-aligned buttons stack from the right edge, left-aligned
    // ones from the left, a centred one takes the cell's middle.
    RECT GetCtlRect(int nIndex, SIZE cellSize) const;
    // The button under the point, -1 when none.
    int HitTestCtl(POINT pointInCell, SIZE cellSize) const;
    // The button of the last click that hit a clickable, active button; -1
    // when the last click hit none.
    int GetLastCtlClicked() const { return m_lastClicked; }

    BOOL OnClick(POINT pointInCell, SIZE cellSize) override;

  private:
    struct Button {
        UINT type = DFC_BUTTON;
        UINT state = DFCS_BUTTONPUSH;
        CTL_ALIGN align = CTL_ALIGN_CENTER;
        int width = 0;
        BOOL clickable = TRUE;
        CString text;
    };
    const Button* At(int nIndex) const;

    std::vector<Button> m_buttons;
    CBtnDataBase* m_pBtnData = nullptr;
    int m_lastClicked = -1;
};
