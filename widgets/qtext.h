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

// Texts kept one byte a character (search texts, folder names) to and from
// the windows.
inline QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}
inline std::string Latin1(const QString& s) { return s.toLatin1().toStdString(); }

}  // namespace widgets
