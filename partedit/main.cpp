#include "partedit/partedit.h"

int main(int argc, char** argv) { return partedit::Run(argc, argv); }
