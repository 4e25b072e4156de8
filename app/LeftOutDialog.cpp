#include "app/LeftOutDialog.h"
#include "app/EditConfiguration.h"
#include "app/LoadMessages.h"
#include "config/Config.h"

CLeftOutDialog::CLeftOutDialog(const CConfig& document) : m_file(document.GetReport().file)
{
    for (const CLeftOutElement& element : document.GetLeftOutElements())
        m_lines.push_back(element.Text());
}

LRESULT CLeftOutDialog::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    DlgResize_Init();
    const std::wstring summary = LoadMessages::LeftOutSummary(m_file, m_lines.size());
    ::SetDlgItemTextW(m_hWnd, IDC_LEFTOUT_SUMMARY, summary.c_str());
    std::wstring text;
    for (const std::wstring& line : m_lines)
        text += line + L"\r\n";
    // A list of any length: an edit control holds 30,000 characters unless told otherwise.
    SendDlgItemMessage(IDC_LEFTOUT_LIST, EM_SETLIMITTEXT, 0, 0);
    ::SetDlgItemTextW(m_hWnd, IDC_LEFTOUT_LIST, text.c_str());
    // On Close, with nothing of the list selected.
    ::SetFocus(GetDlgItem(IDOK));
    return FALSE;
}

LRESULT CLeftOutDialog::OnClose(WORD, WORD id, HWND, BOOL&)
{
    ::EndDialog(m_hWnd, id);
    return 0;
}

LRESULT CLeftOutDialog::OnEdit(WORD, WORD, HWND, BOOL&)
{
    EditConfiguration(m_hWnd, m_file);
    return 0;
}
