// The variables of a stop as the client sees them: simple variables, and each
// stem ("A.") with its compound variables beneath it. References are 1 for
// the top level and 2 on for the stems, valid for the stop only.
#pragma once

#include <string>
#include <vector>

#include "debugger/engine/at_pause.h"

class VariableTree {
  public:
    static constexpr long long kTop = 1;

    struct Entry {
        std::string name;         ///< shown: the variable, or a tail beneath its stem
        std::string value;        ///< cut values end in "..."
        std::string fullName;     ///< what evaluates to it
        long long reference = 0;  ///< a stem's children, else 0
        size_t children = 0;
    };

    explicit VariableTree(std::vector<PoolVariable> variables);

    /// The entries under reference, or null when it names none.
    const std::vector<Entry>* children(long long reference) const;

  private:
    std::vector<std::vector<Entry>> levels_;  ///< [0] top, [i] the stem of reference i + 1
};
