// The system's texts (std::string, UTF-8) as Qt's, for the windows.
#pragma once

#include <QString>

#include <string>

namespace widgets {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// A text the ICD driver or a chip's records hand over: 8-bit, in the
// system's code page.
inline QString QLocal8Bit(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), qsizetype(s.size()));
}

}  // namespace widgets
