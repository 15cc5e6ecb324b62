// Narrow program text: CString holds code-page-932 bytes, as the program's own
// strings are in that code page. Conversions to and from Unicode live here.
#pragma once

#include <string>
#include <string_view>

class QString;

class CString : public std::string {
public:
    using std::string::string;
    CString() = default;
    CString(const std::string& s) : std::string(s) {}
    operator const char*() const { return c_str(); }
};

namespace afx {
// Decodes code page 932 (Shift_JIS, Microsoft variant) to Unicode. Bytes that
// do not decode become U+FFFD; the call never fails.
QString FromCp932(std::string_view text);
// Encodes Unicode as code page 932; characters it cannot hold become '?'.
std::string ToCp932(const QString& text);
// Resource texts (menus, dialogs, string table) are UTF-8.
QString FromResource(const char8_t* text);
} // namespace afx
