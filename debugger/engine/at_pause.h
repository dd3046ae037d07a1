// What a front end may look at while the macro waits at a stop. The work runs
// on the interpreter thread, inside the exit the macro waits in, where the
// interpreter's variable pool is the macro's own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "debugger/engine/nesting.h"
#include "debugger/engine/session.h"

/// Runs fn on the interpreter thread while the macro waits at a stop and
/// returns when it has run; false at once when the macro waits at none.
bool atPause(DebugSession& session, const std::function<void()>& fn);

// The calls below belong inside such an fn.

struct PoolVariable {
    std::string name;   ///< as the pool gives it: upper case, compound names whole ("A.1")
    std::string value;  ///< cut to the limit given
    bool cut = false;   ///< the value was longer
};

/// The variables of the routine the macro is in, at most limit of them, each
/// value cut to valueLimit bytes.
std::vector<PoolVariable> listVariables(size_t limit, size_t valueLimit);

struct FetchedVariable {
    enum Status { Value, NotSet, InvalidName, Unavailable };
    Status status = Unavailable;
    std::string value;  ///< a variable not set has its name in upper case as its value
    bool cut = false;
};

/// One variable by its name as a watch names it (tails of a compound name
/// are substituted), its value cut to valueLimit bytes.
FetchedVariable fetchVariable(const std::string& name, size_t valueLimit);

/// The nesting of calls and DO groups at the stop, outermost first.
std::vector<NestLevel> nestingLevels(DebugSession& session);
