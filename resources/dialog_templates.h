// Dialog templates 1000, 2000, 3000, 3500, 4000 and 5000 as data. Rectangles are in dialog
// units (the widgets map them to pixels: x px = 2 * dlu, y px = 2 * dlu at scale 1.0).
#pragma once

#include "ui_language.h"

#include <cstdint>
#include <span>

enum class DlgControlKind {
    Static,  // text label
    Picture,  // static holding a picture or owner-drawn content (charts, status picture)
    Edit,
    Button,
    DefPushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    ComboBox,
    Progress,
    Custom,  // a window of the program's own class
};

// Style bits the widgets honour (others are implied by the kind).
enum DlgStyle : uint32_t {
    DLG_STYLE_HIDDEN = 1u << 0,  // created invisible
    DLG_STYLE_DISABLED = 1u << 1,
    DLG_STYLE_CENTER = 1u << 2,  // centred text
    DLG_STYLE_RIGHT = 1u << 3,  // right-aligned text
    DLG_STYLE_READONLY = 1u << 4,
    DLG_STYLE_NUMBER = 1u << 5,
    DLG_STYLE_MULTILINE = 1u << 6,
    DLG_STYLE_BORDER = 1u << 7,
    DLG_STYLE_DROPDOWNLIST = 1u << 8,
    DLG_STYLE_NOTIFY = 1u << 9,
    DLG_STYLE_PUSHLIKE = 1u << 10,  // radio button or check box drawn as a push button
    DLG_STYLE_WORDWRAP = 1u << 11,  // static text wraps at the control's width
};

struct DlgControl {
    int id;  // control id (-1 for an unnamed static)
    DlgControlKind kind;
    int x, y, cx, cy;  // dialog units
    const char* textEn;  // UTF-8; "" when none
    const char* textZh;
    uint32_t style;
};

struct DlgTemplate {
    int id;
    int cx, cy;  // client size in dialog units
    const char* captionEn;
    const char* captionZh;
    std::span<const DlgControl> controls;
};

// nullptr for an unknown id.
const DlgTemplate* FindDialogTemplate(int id);
// nullptr for an unknown id and for -1 (unnamed statics are not addressable by id).
const DlgControl* FindDialogControl(const DlgTemplate& tmpl, int controlId);
// The unnamed label standing right before the control in the table (its caption, as in
// "label of 4003"); nullptr when the control has none.
const DlgControl* FindDialogLabelFor(const DlgTemplate& tmpl, int controlId);
// Every template, ascending by id.
std::span<const DlgTemplate> AllDialogTemplates();
inline const char* DlgText(const DlgControl& c, UiLanguage lang) { return lang == UiLanguage::Chinese ? c.textZh : c.textEn; }
inline const char* DlgCaption(const DlgTemplate& t, UiLanguage lang) { return lang == UiLanguage::Chinese ? t.captionZh : t.captionEn; }
