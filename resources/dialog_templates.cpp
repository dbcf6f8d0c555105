#include "dialog_templates.h"

#include <algorithm>

const DlgTemplate* FindDialogTemplate(int id)
{
    const auto all = AllDialogTemplates();
    const auto it = std::find_if(all.begin(), all.end(), [id](const DlgTemplate& t) { return t.id == id; });
    return it != all.end() ? &*it : nullptr;
}

const DlgControl* FindDialogControl(const DlgTemplate& tmpl, int controlId)
{
    if (controlId == -1) return nullptr;
    const auto& cs = tmpl.controls;
    const auto it =
        std::find_if(cs.begin(), cs.end(), [controlId](const DlgControl& c) { return c.id == controlId; });
    return it != cs.end() ? &*it : nullptr;
}

const DlgControl* FindDialogLabelFor(const DlgTemplate& tmpl, int controlId)
{
    const DlgControl* c = FindDialogControl(tmpl, controlId);
    if (!c || c == tmpl.controls.data()) return nullptr;
    const DlgControl* prev = c - 1;
    return (prev->id == -1 && prev->kind == DlgControlKind::Static) ? prev : nullptr;
}
