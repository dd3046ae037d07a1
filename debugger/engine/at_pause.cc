/*
 * Reads a waiting macro's variables through RexxVariablePool, which must be called on the
 * interpreter thread. atPause therefore passes the work to session.resume, where that thread
 * waits, and the other calls run inside it. Both pool readers copy values out through cutValue,
 * then free the buffers the interpreter allocated.
 */
#include "debugger/engine/at_pause.h"

#include "debugger/engine/run_state.h"
#include "platform/rexx/rexx.h"

namespace {

std::string cutValue(const RXSTRING& v, size_t limit, bool& cut) {
    if (!v.strptr) return {};
    // With limit 4, a 4-byte value stays whole and a 10-byte one keeps 4 bytes and sets cut.
    cut = v.strlength > limit;
    return std::string(v.strptr, cut ? limit : v.strlength);
}

}  // namespace

bool atPause(DebugSession& session, const std::function<void()>& fn) {
    return session.resume.runWhileWaiting(fn);
}

std::vector<PoolVariable> listVariables(size_t limit, size_t valueLimit) {
    std::vector<PoolVariable> out;
    // Any other request starts the enumeration afresh.
    fetchVariable("RC", 0);
    while (out.size() < limit) {
        SHVBLOCK b = {};
        b.shvcode = RXSHV_NEXTV;
        APIRET rc = RexxVariablePool(&b);
        // RXSHV_TRUNC alone does not end the walk; a block with any other bit set is not listed.
        bool last = (rc & RXSHV_LVAR) || (rc & ~APIRET(RXSHV_TRUNC)) != 0 || !b.shvname.strptr;
        if (!last) {
            PoolVariable v;
            v.name.assign(b.shvname.strptr, b.shvname.strlength);
            v.value = cutValue(b.shvvalue, valueLimit, v.cut);
            out.push_back(std::move(v));
        }
        // Freed before the break, so the final block's buffers are released too.
        if (b.shvname.strptr) RexxFreeMemory(b.shvname.strptr);
        if (b.shvvalue.strptr) RexxFreeMemory(b.shvvalue.strptr);
        if (last) break;
    }
    return out;
}

FetchedVariable fetchVariable(const std::string& name, size_t valueLimit) {
    FetchedVariable f;
    std::string n = name;
    SHVBLOCK b = {};
    b.shvname = {ULONG(n.size()), n.data()};
    b.shvnamelen = ULONG(n.size());
    b.shvcode = RXSHV_SYFET;
    APIRET rc = RexxVariablePool(&b);
    // Compared whole, not as a bit; the status stays Unavailable.
    if (rc == RXSHV_NOAVL) return f;
    if (rc & RXSHV_BADN) {
        f.status = FetchedVariable::InvalidName;
    } else {
        f.status = (rc & RXSHV_NEWV) ? FetchedVariable::NotSet : FetchedVariable::Value;
        f.value = cutValue(b.shvvalue, valueLimit, f.cut);
    }
    if (b.shvvalue.strptr) RexxFreeMemory(b.shvvalue.strptr);
    return f;
}

std::vector<NestLevel> nestingLevels(DebugSession& session) {
    if (!session.run) return {};
    return session.run->nesting.levels();
}
