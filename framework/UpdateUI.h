#pragma once
// Command-state bindings (enabled, checked) applied to child controls at idle time.
#include <windows.h>
#include <vector>

struct CUpdateUIEntry
{
    int id;  // -1 ends the table
};

#define BEGIN_UPDATE_UI_MAP(theClass)                 \
    static const CUpdateUIEntry* GetUpdateUIMap()     \
    {                                                 \
        static const CUpdateUIEntry map[] = {
#define UPDATE_ELEMENT(id) {(id)},
#define END_UPDATE_UI_MAP() \
    {-1}                    \
    }                       \
    ;                       \
    return map;             \
    }

template <class T>
class CUpdateUI
{
public:
    void UIAddChildWindowContainer(HWND container) { m_containers.push_back(container); }

    void UIEnable(int id, bool enable) { State(id).enabled = enable; State(id).dirty = true; }
    void UISetCheck(int id, int check) { State(id).checked = check; State(id).dirty = true; }

    // Applies the changed states of the table's controls.
    void UIUpdateChildWindows()
    {
        for (Binding& binding : m_bindings)
        {
            if (!binding.dirty)
                continue;
            for (HWND container : m_containers)
            {
                if (HWND control = ::GetDlgItem(container, binding.id))
                {
                    ::EnableWindow(control, binding.enabled);
                    ::SendMessageW(control, BM_SETCHECK, binding.checked, 0);
                }
            }
            binding.dirty = false;
        }
    }

private:
    struct Binding
    {
        int id;
        bool enabled = true;
        int checked = 0;
        bool dirty = false;
    };

    Binding& State(int id)
    {
        if (m_bindings.empty())
            for (const CUpdateUIEntry* entry = T::GetUpdateUIMap(); entry->id != -1; ++entry)
                m_bindings.push_back({entry->id});
        for (Binding& binding : m_bindings)
            if (binding.id == id)
                return binding;
        m_bindings.push_back({id});
        return m_bindings.back();
    }

    std::vector<Binding> m_bindings;
    std::vector<HWND> m_containers;
};
