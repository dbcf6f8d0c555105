// Builds a page's child widgets from its dialog template, so that every page is built the
// same way: one widget per control, objectName = the decimal control id ("-1" for unnamed
// statics), rectangle in dialog units -> pixels (x px = 2 * dlu, y px = 2 * dlu), texts in
// the chosen language, hidden/disabled/alignment/read-only styles applied.
#pragma once

#include "resources/dialog_templates.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

constexpr int kDluPixelsX = 2;
constexpr int kDluPixelsY = 2;
constexpr int kDialogFontPoints = 9;

// Makes the widget for a control, or returns null to get the default widget of its kind:
// Static/Picture QLabel, Edit QLineEdit (CDigitalEdit with the number style, QPlainTextEdit
// multi-line), Button/DefPushButton QPushButton, CheckBox QCheckBox, RadioButton
// QRadioButton (push-like ones checkable QPushButtons), GroupBox QGroupBox, ComboBox
// QComboBox, Progress QProgressBar, Custom QWidget.
using DlgWidgetFactory = std::function<QWidget*(const DlgControl& control, QWidget* parent)>;

QRect DlgRectToPixels(int x, int y, int cx, int cy);
QRect DlgControlRect(const DlgControl& c);
// Template text as the widget shows it: "\r\n" -> "\n"; for labels "&&" -> "&" (labels show
// no mnemonics), buttons keep Qt's own "&&".
QString DlgDisplayText(const char* utf8, bool forLabel);

// Sizes page to the template's client size, sets its font (9 pt interface face) and caption,
// and creates every control as a child of page. Returns the number of controls created.
int BuildDialogFromTemplate(QWidget* page, const DlgTemplate& tmpl, UiLanguage language,
                            const DlgWidgetFactory& factory = {});
// The same for a template id and the current UI language; -1 for an unknown id.
int BuildDialogFromTemplate(QWidget* page, int templateId, const DlgWidgetFactory& factory = {});

// The direct child with the control id, or null.
QWidget* DlgItem(const QWidget* page, int controlId);
template <class T>
T* DlgItemAs(const QWidget* page, int controlId)
{
    return qobject_cast<T*>(DlgItem(page, controlId));
}
