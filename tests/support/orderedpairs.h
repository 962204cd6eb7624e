// A walk through n settings that goes from each one to each other exactly
// once, for a table whose rows change a setting from one value to another:
// every ordered pair is one step of the walk, no step repeats one.
#pragma once

#include <algorithm>
#include <vector>

namespace qeltest {

// The values visited, the first and the last being 0; n * (n - 1) steps
// (Hierholzer's walk of the complete directed graph, whose every value has
// as many ways in as out).
inline std::vector<int> EveryOrderedPair(int n) {
    std::vector<std::vector<int>> next(static_cast<size_t>(n));
    for (int a = 0; a < n; ++a)
        for (int b = n - 1; b >= 0; --b)
            if (a != b) next[static_cast<size_t>(a)].push_back(b);
    std::vector<int> stack{0}, walk;
    while (!stack.empty()) {
        auto& out = next[static_cast<size_t>(stack.back())];
        if (out.empty()) {
            walk.push_back(stack.back());
            stack.pop_back();
        } else {
            stack.push_back(out.back());
            out.pop_back();
        }
    }
    std::reverse(walk.begin(), walk.end());
    return walk;
}

}  // namespace qeltest
