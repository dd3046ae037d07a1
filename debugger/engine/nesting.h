// The nesting the interpreter's trace shows by its indentation: one level for
// each call and each DO group the macro is in.
#pragma once

#include <vector>

#include "platform/kernel/types.h"

struct NestLevel {
    LONG first = 0;  ///< the line of the first clause traced at this level (0: unknown)
    LONG last = 0;   ///< the line of the clause traced there last
};

/// Levels from the outermost, known from the first traced clause on: a level
/// entered before it has lines 0.
class Nesting {
  public:
    void clause(ULONG depth, LONG line) {
        if (depth > kMaxDepth) return;
        if (levels_.size() == depth) {
            levels_.push_back({line, line});
            return;
        }
        if (levels_.size() < depth + 1) {
            levels_.resize(depth);
            levels_.push_back({line, line});
            return;
        }
        levels_.resize(depth + 1);
        levels_.back().last = line;
    }
    void clear() { levels_.clear(); }
    const std::vector<NestLevel>& levels() const { return levels_; }

  private:
    static constexpr ULONG kMaxDepth = 100000;
    std::vector<NestLevel> levels_;
};
