// The drop-down cell's option lists with item data: what the system adds to
// the grid kit's CGridCellCombo (declared with the class). The UTF-8 forms
// convert with the system's code page conversion.
#include "infrastructure/CodePageConversion.h"
#include "platform/ui/GridCellTypes.h"

#include <algorithm>

BOOL CGridCellCombo::SetOptions(const CStringArray& ar, const CDWordArray& data)
{
    m_options.RemoveAll();
    m_optionData.RemoveAll();
    if (ar.GetSize() != data.GetSize())
        return FALSE;
    m_options.Copy(ar);
    m_optionData.Copy(data);
    return TRUE;
}

BOOL CGridCellCombo::SetOptions(const std::vector<std::string>& texts, const std::vector<DWORD>& data)
{
    m_options.RemoveAll();
    m_optionData.RemoveAll();
    if (texts.size() != data.size())
        return FALSE;
    for (size_t i = 0; i < texts.size(); ++i) {
        m_options.Add(Utf8ToMbcs(texts[i]));
        m_optionData.Add(data[i]);
    }
    return TRUE;
}

void CGridCellCombo::SetOptions(const std::vector<std::pair<std::string, DWORD>>& options)
{
    m_options.RemoveAll();
    m_optionData.RemoveAll();
    for (const auto& [text, value] : options) {
        m_options.Add(Utf8ToMbcs(text));
        m_optionData.Add(value);
    }
}

void CGridCellCombo::GetOptions(CStringArray& ar, CDWordArray& data) const
{
    ar.Copy(m_options);
    data.Copy(m_optionData);
}

void CGridCellCombo::GetOptions(std::vector<std::string>& texts, std::vector<DWORD>& data) const
{
    texts.clear();
    data.clear();
    for (INT_PTR i = 0; i < m_options.GetSize(); ++i)
        texts.push_back(MbcsToUtf8(m_options[i]));
    for (INT_PTR i = 0; i < m_optionData.GetSize(); ++i)
        data.push_back(m_optionData[i]);
}

std::vector<std::pair<std::string, DWORD>> CGridCellCombo::GetOptions() const
{
    std::vector<std::pair<std::string, DWORD>> options;
    const INT_PTR n = std::min(m_options.GetSize(), m_optionData.GetSize());
    for (INT_PTR i = 0; i < n; ++i)
        options.emplace_back(MbcsToUtf8(m_options[i]), m_optionData[i]);
    return options;
}

int CGridCellCombo::FindIndexByText(LPCSTR szText) const
{
    const CString text(szText);
    for (INT_PTR i = 0; i < m_options.GetSize(); ++i)
        if (m_options[i].CompareNoCase(text) == 0)
            return static_cast<int>(i);
    return -1;
}

int CGridCellCombo::FindIndexByData(DWORD dwData) const
{
    for (INT_PTR i = 0; i < m_optionData.GetSize(); ++i)
        if (m_optionData[i] == dwData)
            return static_cast<int>(i);
    return -1;
}

int CGridCellCombo::GetDataByText(LPCSTR szText) const
{
    if (m_options.IsEmpty() || !ListsAgree())
        return -1;
    const int index = FindIndexByText(szText);
    return index < 0 ? -1 : static_cast<int>(m_optionData[index]);
}

int CGridCellCombo::GetDataByTextOrZero(LPCSTR szText) const
{
    const int value = GetDataByText(szText);
    return value == -1 ? 0 : value;
}

CString CGridCellCombo::GetTextByData(DWORD dwData) const
{
    const int index = FindIndexByData(dwData);
    return index >= 0 && index < m_options.GetSize() ? m_options[index] : CString();
}

CString CGridCellCombo::GetOptionText(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_options.GetSize() ? m_options[nIndex] : CString();
}

BOOL CGridCellCombo::GetFirstOption(DWORD& dwData, CString& text) const
{
    if (m_options.IsEmpty() || m_optionData.IsEmpty()) {
        dwData = 0;
        text.Empty();
        return FALSE;
    }
    dwData = m_optionData[0];
    text = m_options[0];
    return TRUE;
}

BOOL CGridCellCombo::GetLastOption(DWORD& dwData, CString& text) const
{
    if (m_options.IsEmpty() || m_optionData.IsEmpty()) {
        dwData = 0;
        text.Empty();
        return FALSE;
    }
    dwData = m_optionData[m_optionData.GetUpperBound()];
    text = m_options[m_options.GetUpperBound()];
    return TRUE;
}
