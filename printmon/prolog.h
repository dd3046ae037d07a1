// The PostScript prolog that turns a text job into a program: page geometry,
// fonts (optionally re-encoded for the PC code pages), margin texts, the
// layout procedures, and the final call "printtext", which reads the rest of
// the job from the printer's input stream line by line. Each fragment is one
// output line; the sink adds the line end.
#pragma once

#include <string_view>

#include "printmon/settings.h"

namespace quill {

class LineSink {
  public:
    virtual ~LineSink() = default;
    /// One fragment: written as its characters followed by CR LF.
    virtual void WriteLine(std::string_view text) = 0;
};

/// The whole prolog for one job. jobName is the body of a PostScript string
/// (already escaped, as the monitor stores the title); date is plain text.
void WriteProlog(const MonitorSettings& s, std::string_view jobName, std::string_view date,
                 LineSink& out);

/// Its second half: the text layout procedures, the setup and "printtext".
void WriteLayout(const MonitorSettings& s, LineSink& out);

/// Code vector entries: code, glyph for code page 850 (nlschars), glyph for
/// code page 437 line drawing (bars).
struct CodePoint {
    int code;
    const char* nls;
    const char* bars;
};
extern const CodePoint kCodeVector[110];

}  // namespace quill
