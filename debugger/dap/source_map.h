// What the adapter reads from the macro's text itself: the lines on which a
// clause begins (where the interpreter can stop) and the labels, by which the
// routine a line belongs to is named.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/types.h"

class SourceMap {
  public:
    explicit SourceMap(std::string_view text);

    /// The first line at or after line on which a clause begins; 0 when none.
    LONG clauseLineFrom(LONG line) const;
    bool isLabelLine(LONG line) const;
    /// The label nearest at or before line (as written), or empty before the first.
    std::string routineOf(LONG line) const;
    LONG lineCount() const { return LONG(clauses_.size()); }

  private:
    struct Label {
        LONG line;
        std::string name;
    };
    std::vector<bool> clauses_;     ///< by line - 1
    std::vector<LONG> nextClause_;  ///< by line - 1: clauseLineFrom
    std::vector<Label> labels_;     ///< ascending by line
};
