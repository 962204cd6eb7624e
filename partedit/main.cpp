#include "partedit/partedit.h"
#include "platform/filelimit.h"

int main(int argc, char** argv) {
    platform::IgnoreFileSizeSignal();
    return partedit::Run(argc, argv);
}
