// The macro's standard input under the adapter: a pipe the adapter writes the
// user's lines into (what LINEIN and the macro's programs read), and a look at
// whether the macro waits in a read of it, so that the user can be asked.
// Any thread may write and close.
#pragma once

#include <mutex>
#include <string>

#include "platform/kernel/types.h"

class MacroInput {
  public:
    /// Puts the read end of a new pipe on standard input; false when it cannot.
    bool install();
    /// Writes line and a line end; false when the pipe is closed or full.
    bool write(const std::string& line);
    /// Ends the input: reads then see its end.
    void close();
    /// Whether thread tid (a thread of this process) waits in a read of
    /// standard input. False when that cannot be seen.
    static bool waitsForInput(TID tid);

  private:
    std::mutex lock_;
    int writeEnd_ = -1;
};
