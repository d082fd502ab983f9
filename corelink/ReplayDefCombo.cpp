#include "corelink/ReplayDef.h"
#include "platform/ui/ComboBox.h"

int CReplayDef::FillModeCombo(CComboBox& combo)
{
    // The names do not depend on the object's state; a default object
    // gives them.
    const CReplayDef names;
    combo.ResetContent();
    for (int mode : {ModeEntire, ModeFixRange, ModeTimeSpan}) {
        const int index = combo.AddString(names.GetModeName(mode));
        if (index >= 0)
            combo.SetItemData(index, static_cast<DWORD_PTR>(mode));
    }
    return combo.GetCount();
}
