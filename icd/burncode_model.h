// The companions of ID and serial-number burning: the prompt in which the
// user enters or confirms the value to burn, and the burn log, which gets
// one line per burned value.
#pragma once

#include <string>

namespace icd {

// The modal "Download to Taget Prompt".
class TBurnPrompt {
 public:
    virtual ~TBurnPrompt() = default;
    // Shows text with value in the edit field; newValue is the field's text
    // when the user pressed "Ok". False when the prompt was closed without
    // an answer.
    virtual bool Prompt(const std::string& text, const std::string& value, std::string& newValue,
                        bool numericOnly) = 0;
};

// Whether "Ok" may close the prompt on text: always, unless numericOnly
// asks for a decimal integer (optional sign, digits, 32 bits).
bool BurnCodeAccepts(const std::string& text, bool numericOnly);
// What "Ok" says when it refuses.
void ShowInvalidBurnCode();

// Appends "<date> <time>\t<hex file>\tID value: <value>" to the log file.
class TBurnLog {
 public:
    void SetFileName(const std::string& name) { fileName_ = name; }
    const std::string& FileName() const { return fileName_; }
    // Opens the file for appending (creating it), writes, flushes and
    // closes; throws std::runtime_error naming the file when it cannot.
    void Append(const std::string& value, const std::string& hexFile);

 private:
    std::string fileName_;
};

// The single burn log.
TBurnLog& BurnLog();

}  // namespace icd
