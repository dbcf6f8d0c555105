// The numeric edit: lets only the characters of a number of its value type through, checks
// the finished value against hard limits and replaces a value beyond them by the limit.
#pragma once

#include "numeric_rules.h"
#include "xedit.h"

#include <vector>

class CDigitalEdit : public CXEdit {
    Q_OBJECT
public:
    explicit CDigitalEdit(QWidget* parent = nullptr);

    // Set the type before the limits.
    void SetValueType(EditValueType type);
    EditValueType ValueType() const { return m_type; }
    // Each replaces its list with one entry. limitBits: a pattern of the edit's type
    // (EditLimitBits); format: printf format of the limit, empty for the type's default.
    void SetMustMin(uint64_t limitBits, double tolerance, const QString& format = QString());
    void SetMustMax(uint64_t limitBits, double tolerance, const QString& format = QString());
    // The same with the limit as a number, converted to the edit's type.
    void SetMustMinValue(double limit, double tolerance, const QString& format = QString());
    void SetMustMaxValue(double limit, double tolerance, const QString& format = QString());
    const std::vector<EditLimit>& MustMin() const { return m_mins; }
    const std::vector<EditLimit>& MustMax() const { return m_maxs; }

protected:
    bool OnCharFilter(char32_t ch, int repeat, int flags, QString& message) override;
    bool Validate() override;

private:
    EditValueType m_type = EDIT_VALUE_INT32;
    std::vector<EditLimit> m_mins;
    std::vector<EditLimit> m_maxs;
};
