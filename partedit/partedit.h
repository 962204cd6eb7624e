// partedit, the device database editor: its start. Without a parameter (or
// with any but these) the device list window opens on the devices; "+ICD"
// opens it on the ICD styles; "+S" shows only the device selection tool and
// ends when it closes. Parameters compare without case.
#pragma once

namespace partedit {

// Runs the program until its window closes; the exit code. Uses the
// application and the message boxes already in place (a test's), else
// makes its own.
int Run(int argc, char** argv);

}  // namespace partedit
