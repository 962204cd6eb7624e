// What the Technical Support Information form hands to the user's mail
// program: the recipient, subject and body of a prepared mail, as a mailto:
// URL.
#pragma once

#include <string>

namespace editor {

// The maker's support department.
inline constexpr const char* kSupportAddress = "support@zuv-inc.example";

struct TSupportMail {
    std::string Recipient;
    std::string Subject;
    std::string Body;
    // Whether the user sees the mail before it goes. A mailto: URL always
    // opens the mail for review; the flag records what was asked.
    bool Review = true;
};

// "Start e-mail software": an empty mail to support; the subject "{?}"
// asks for an immediate answer with a tracking number.
TSupportMail StartEmailMail(bool trackingRequested);
// "Status Report": asks support for the state of the reports sent.
TSupportMail StatusReportMail();

// mailto:recipient?subject=...&body=... with the texts percent-encoded
// (line breaks as CR LF); empty fields are left out.
std::string MailtoUrl(const TSupportMail& mail);

}  // namespace editor
