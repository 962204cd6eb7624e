/* A library for the loader tests. */
__attribute__((visibility("default"))) int qeltest_answer(void) { return 42; }
