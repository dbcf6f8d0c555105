// Scales a dialog's whole tree of child widgets with the dialog: records every child's
// rectangle (relative to its parent) and font once, at the design size, and on each size
// change moves every child to its recorded rectangle scaled by the new size, with a font
// scaled by the smaller factor.
#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <vector>

struct ResizeChildRecord {
    QPointer<QWidget> window;
    int left = 0, top = 0, right = 0, bottom = 0;  // in the parent's coordinates when recorded
    bool hasFont = false;  // false: the child's font is left alone
    QFont recordedFont;
};

class CWndResizeTool {
public:
    CWndResizeTool() = default;
    virtual ~CWndResizeTool() = default;
    CWndResizeTool(const CWndResizeTool&) = delete;
    CWndResizeTool& operator=(const CWndResizeTool&) = delete;

    void Reset();
    // Client size at which the next Attach records.
    void SetDesignSize(int width, int height);
    // Records window's children, depth-first, each before its own children.
    void Attach(QWidget* window);
    void Enable(bool enable = true) { m_enabled = enable; }
    // The dialog repainted once after a rescale.
    void SetWindow(QWidget* window) { m_window = window; }

    // Rescales for the new client size. Both factors are 1.0 and the result false when the
    // tool is not enabled or has no usable sizes; otherwise true with the factors used.
    bool OnParentSize(int width, int height, double* scaleX, double* scaleY);

    int Count() const { return static_cast<int>(m_children.size()); }
    const ResizeChildRecord* Record(int index) const
    {
        return index >= 0 && index < Count() ? &m_children[static_cast<size_t>(index)] : nullptr;
    }

private:
    void AttachChildren(QWidget* parent, bool parentHasFont);

    bool m_enabled = false;
    QPointer<QWidget> m_window;
    int m_designWidth = 0, m_designHeight = 0;
    std::vector<ResizeChildRecord> m_children;
};
