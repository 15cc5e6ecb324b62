// Code page 932 <-> Unicode through iconv (glibc's CP932 is Microsoft's variant).
#include "afxstr.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace afx {
namespace {
// Length of the UTF-8 sequence that starts with lead.
size_t Utf8Length(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Converts with iconv; a sequence that cannot be converted is replaced and
// skipped: `skip` bytes, or (skip 0) one UTF-8 character.
std::string Convert(const char* to, const char* from, std::string_view in,
                    std::string_view replacement, size_t skip) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) {
        return std::string(in);
    }
    std::string out;
    char buffer[256];
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, size_t(dst - buffer));
        if (rc == size_t(-1) && errno != E2BIG) {
            out.append(replacement);
            const size_t n =
                std::min(skip != 0 ? skip : Utf8Length(static_cast<unsigned char>(*src)), srcLeft);
            src += n;
            srcLeft -= n;
        }
    }
    iconv_close(cd);
    return out;
}
} // namespace

QString FromCp932(std::string_view text) {
    return QString::fromStdString(Convert("UTF-8", "CP932", text, "\xEF\xBF\xBD", 1));
}

std::string ToCp932(const QString& text) {
    return Convert("CP932", "UTF-8", text.toStdString(), "?", 0);
}

QString FromResource(const char8_t* text) {
    return text != nullptr ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}
} // namespace afx
