#include "partedit/partedit.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
    platform::IgnoreFileSizeSignal();
    return partedit::Run(argc, argv);
}
