#include "port_access_text.h"

#include "resources/string_table.h"

#include <QStringList>

namespace {

QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

}  // namespace

QString PortAccessMark() { return Text(strid::kNoAccess); }

QString PortAccessFixText(const SerialAccessFix& fix)
{
    if (!fix.udevRule.empty()) return Text(strid::kToFixItUnplugThe).replace(QStringLiteral("%s"), QString::fromStdString(fix.udevRule));
    const QString group = QString::fromStdString(fix.group);
    return Text(strid::kToFixItAddYour).replace(QStringLiteral("%s"), group);
}

QString PortAccessNotice(const std::vector<SerialPortEntry>& ports)
{
    QStringList names;
    const SerialPortEntry* first = nullptr;
    for (const SerialPortEntry& p : ports) {
        if (!p.accessDenied) continue;
        if (!first) first = &p;
        names << QString::fromStdString(p.name);
    }
    if (!first) return {};
    return Text(strid::kYouMayNotOpenThese).replace(QStringLiteral("%s"), names.join(QStringLiteral(", "))) + QStringLiteral("\r\n") +
           PortAccessFixText(SerialAccessFixFor(*first));
}
