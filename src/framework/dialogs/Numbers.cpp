#include "Numbers.h"

namespace afx {
std::optional<UINT> ParseUnsigned32(QStringView text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    unsigned long long value = 0;
    for (const QChar ch : text) {
        if (ch < u'0' || ch > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (ch.unicode() - u'0');
        if (value > 0xFFFFFFFFull) {
            return std::nullopt;
        }
    }
    return UINT(value);
}
} // namespace afx
