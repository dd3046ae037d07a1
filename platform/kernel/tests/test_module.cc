// A dynamic module for the module-loading tests.
extern "C" int KFTEST_ANSWER() {
    return 42;
}
