// HDialog: the base of the driver's dialogs. A resizable dialog with a size
// grip in its bottom-right corner, up to four entries of its own in the
// system menu, an optional hover notification (a 200 ms timer watches
// whether the cursor is inside the window), its rectangle or placement
// remembered in the current user's registry, a transparency and a caption
// that can be switched off.
#pragma once

#include "platform/ui/Dialog.h"

#include <memory>

class CHVLRegistry;

class HDialog : public CDialog
{
  public:
    // The placement version the stored values are written with.
    static constexpr DWORD kPlacementVersion = 1;
    static constexpr UINT_PTR kHoverTimer = 1;
    static constexpr UINT kHoverInterval = 200; // milliseconds

    explicit HDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr, BYTE bHover = 0);
    HDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr, BYTE bHover = 0);
    ~HDialog() override;

    // Hooks for derived dialogs, empty here.
    virtual void OnMouseEnter() {}
    virtual void OnMouseLeave() {}
    // Appends up to four entries to the system menu (an entry whose string
    // id is 0 or whose string is empty is skipped; with separator-first a
    // separator goes before it), starts the hover timer when hovering is
    // on, then runs the framework's dialog initialisation.
    virtual BOOL OnInitDialogEx(UINT nString1 = 0, UINT nCommand1 = 0, BOOL bSeparator1 = FALSE,
                                UINT nString2 = 0, UINT nCommand2 = 0, BOOL bSeparator2 = FALSE,
                                UINT nString3 = 0, UINT nCommand3 = 0, BOOL bSeparator3 = FALSE,
                                UINT nString4 = 0, UINT nCommand4 = 0, BOOL bSeparator4 = FALSE);

    void RemoveCloseFromSystemMenu();
    void RemoveMaximizeAndSizeFromSystemMenu();

    // Replaces the settings store by one for (application name, section,
    // product, group, current user).
    void SetRegistrySection(int nProduct, int nGroup, LPCSTR lpszSection);
    const CString& GetRegistrySection() const { return m_section; }
    CHVLRegistry* GetSettingsStore() const { return m_store.get(); }

    // The stored rectangle and placement. Restoring needs a store whose
    // "Version" is 1; an empty stored rectangle changes nothing (and is
    // success); a stored rectangle is moved onto a monitor first. Saving the
    // rectangle needs a window neither minimised nor maximised.
    BOOL RestoreDialogRect();
    BOOL SaveDialogRect();
    // bAllowSmaller: a stored normal rectangle narrower or lower than the
    // window's present one is taken too (else it is refused).
    BOOL RestoreWindowPlacement(BOOL bAllowSmaller = FALSE);
    BOOL SaveWindowPlacement();

    // Transparency in percent (clamped to 0..100): alpha 255 - trunc(p x
    // 2.55). The same value again changes nothing; TRUE then too.
    BOOL SetTransparency(int nPercent);
    int GetTransparency() const { return m_transparency; }

    // Adds or removes the caption; the window keeps its size and is left
    // without a menu. Setting the present state does nothing.
    void ShowCaption(BOOL bShow);
    BOOL HasCaption() const { return m_caption ? TRUE : FALSE; }

    // The next size message minimises the window (once).
    void MinimizeOnNextSize() { m_minimiseOnce = 1; }
    BOOL IsHovering() const { return m_hovering ? TRUE : FALSE; }

    // The size grip: the client area's bottom-right corner, a horizontal
    // scroll bar's arrow wide and a vertical one's high.
    void GetSizeGripRect(RECT* rect) const;
    // The grip the last paint drew (model data for the display); empty
    // before the first paint.
    RECT GetPaintedSizeGrip() const { return m_paintedGrip; }

  protected:
    void OnPaint() override;
    LRESULT OnNcHitTest(POINT point) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnTimer(UINT_PTR nIDEvent) override;

  private:
    // The store answers "yes" to reading when it exists and holds
    // "Version" 1; for writing it is made when there is none.
    BOOL OpenForReading();
    CHVLRegistry* OpenForWriting();

    CString m_templateName;
    CString m_section;
    int m_product = 0;
    int m_group = 0;
    std::unique_ptr<CHVLRegistry> m_store;
    BYTE m_hover;
    BYTE m_hovering = 0;
    int m_transparency = -1;
    BYTE m_caption = 1;
    BYTE m_minimiseOnce = 0;
    RECT m_paintedGrip{};
};
