#include "ide/editor/qelsupport_model.h"

namespace editor {

namespace {

std::string PercentEncoded(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

}  // namespace

TSupportMail StartEmailMail(bool trackingRequested) {
    return {kSupportAddress, trackingRequested ? "{?}" : "", "", true};
}

TSupportMail StatusReportMail() {
    return {kSupportAddress, "{*}", "Request for trouble report status", false};
}

std::string MailtoUrl(const TSupportMail& mail) {
    std::string url = "mailto:" + mail.Recipient;
    char separator = '?';
    auto add = [&](const char* name, const std::string& value) {
        if (value.empty()) return;
        url += separator;
        url += name;
        url += '=';
        url += PercentEncoded(value);
        separator = '&';
    };
    add("subject", mail.Subject);
    std::string body;
    for (char c : mail.Body) body += c == '\n' ? std::string("\r\n") : std::string(1, c);
    add("body", body);
    return url;
}

}  // namespace editor
