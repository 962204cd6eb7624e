#include "tests/support/testpaths.h"

#include <mutex>
#include <set>
#include <string>

namespace qel_test {
// Written by the build into its own tree (testpaths_trees.cpp).
extern const char kSourceTree[];
extern const char kBuildTree[];
}  // namespace qel_test

namespace {

const char* Under(const char* tree, const char* relative) {
    // Node-based, so every text handed out stays where it is.
    static std::mutex lock;
    static std::set<std::string> paths;
    std::string path = tree;
    if (relative != nullptr && *relative != '\0') path += std::string("/") + relative;
    const std::lock_guard<std::mutex> hold(lock);
    return paths.insert(std::move(path)).first->c_str();
}

}  // namespace

const char* qel_test_source_path(const char* relative) {
    return Under(qel_test::kSourceTree, relative);
}

const char* qel_test_build_path(const char* relative) {
    return Under(qel_test::kBuildTree, relative);
}
