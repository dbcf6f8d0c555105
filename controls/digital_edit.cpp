#include "digital_edit.h"

#include "delay_post_msg.h"
#include "private_messages.h"

#include <QValidator>

namespace {

// Pasted or dropped text must still be a number in progress; typed characters meet the
// character rules before they get here.
class CNumericTextValidator : public QValidator {
public:
    CNumericTextValidator(const CDigitalEdit* edit, QObject* parent) : QValidator(parent), m_edit(edit) {}
    State validate(QString& input, int&) const override
    {
        return IsNumericTextInProgress(m_edit->ValueType(), input) ? Acceptable : Invalid;
    }

private:
    const CDigitalEdit* m_edit;
};

constexpr int kFullStopDelayMs = 70;

}  // namespace

CDigitalEdit::CDigitalEdit(QWidget* parent) : CXEdit(parent) { setValidator(new CNumericTextValidator(this, this)); }

void CDigitalEdit::SetValueType(EditValueType type) { m_type = type; }

void CDigitalEdit::SetMustMin(uint64_t limitBits, double tolerance, const QString& format)
{
    m_mins.clear();
    m_mins.push_back({m_type, limitBits, tolerance, QStringLiteral("MinValue"), format});
}

void CDigitalEdit::SetMustMax(uint64_t limitBits, double tolerance, const QString& format)
{
    m_maxs.clear();
    m_maxs.push_back({m_type, limitBits, tolerance, QStringLiteral("MaxValue"), format});
}

void CDigitalEdit::SetMustMinValue(double limit, double tolerance, const QString& format)
{
    SetMustMin(EditLimitBits(m_type, limit), tolerance, format);
}

void CDigitalEdit::SetMustMaxValue(double limit, double tolerance, const QString& format)
{
    SetMustMax(EditLimitBits(m_type, limit), tolerance, format);
}

bool CDigitalEdit::OnCharFilter(char32_t ch, int, int, QString& message)
{
    const CharVerdict v = CheckNumericChar(m_type, ch, text(), hasSelectedText() ? selectionStart() : cursorPosition());
    if (!v.accept) message = v.message;
    // An input method may turn the main keyboard's period into U+3002; a plain '.' follows
    // shortly. Only after such a refusal, so a real '.' is never doubled.
    if (ch == 0x3002 && !gDelayPostMsgEngine.HasDelayPostMsg(this, HX_WM_CHAR, U'.', 0))
        gDelayPostMsgEngine.DelayPostMsg(this, HX_WM_CHAR, U'.', 0, kFullStopDelayMs);
    return v.accept;
}

bool CDigitalEdit::Validate()
{
    const LimitVerdict v = CheckEditLimits(m_type, ReadEditNumber(text()), m_mins, m_maxs);
    if (v.valid) return true;
    ShowBalloon(QStringLiteral("Data Invalid"), v.message, kIconError, v.balloonId);
    SetTextNotifying(v.correctedText);
    return false;
}
