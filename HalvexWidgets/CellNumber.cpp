#include "HalvexWidgets/CellNumber.h"

#include "Foundation/NumberText.h"

double CellNumber::toDouble() const {
    return isInteger() ? static_cast<double>(std::get<qint64>(m_value)) : std::get<double>(m_value);
}

QString CellNumber::toString() const {
    return isInteger() ? QString::number(std::get<qint64>(m_value)) : number_text(std::get<double>(m_value));
}

std::partial_ordering CellNumber::operator<=>(const CellNumber &other) const {
    if (isInteger() && other.isInteger()) {
        return std::get<qint64>(m_value) <=> std::get<qint64>(other.m_value);
    }
    // A long double holds every 64-bit integer exactly here, so an integer is not rounded
    // before it meets a floating value.
    const auto wide = [](const CellNumber &number) {
        return number.isInteger() ? static_cast<long double>(std::get<qint64>(number.m_value))
                                  : static_cast<long double>(std::get<double>(number.m_value));
    };
    return wide(*this) <=> wide(other);
}
