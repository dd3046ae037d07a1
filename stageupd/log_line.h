// Lines of the staging log "COUSTAGE.LOG" and the actions they carry.
//
// A line is "Action|field|field|..." without its line end. "Copy" needs a
// staged source, a destination and an attribute code; "Delete" needs a path.
// An empty path counts as missing. Extra fields are ignored. Lines may end in
// LF, CR LF or nothing (the last line); lines longer than kMaxLineLength and
// lines holding a NUL byte are refused whole rather than cut or misread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace stage {

constexpr std::size_t kMaxLineLength = 255;

enum class LineStatus {
    Ok,       ///< text holds the whole line
    TooLong,  ///< longer than kMaxLineLength; text is empty
    HasNul,   ///< contains a NUL byte; text is empty
};

struct LogLine {
    unsigned number = 0;  ///< 1-based line number in the log
    LineStatus status = LineStatus::Ok;
    std::string text;
};

/// Cuts a byte stream into lines, whatever the chunking. Keeps at most one
/// line's worth of bytes: a refused line is skipped to its end without storing it.
class LogLineSplitter {
  public:
    /// Appends every line completed by chunk to out.
    void feed(std::string_view chunk, std::vector<LogLine>& out);
    /// Appends the last line when the stream did not end with a line end.
    void finish(std::vector<LogLine>& out);

  private:
    void endLine(std::vector<LogLine>& out);

    std::string pending_;
    std::size_t length_ = 0;  // bytes of the current line seen so far
    bool hasNul_ = false;
    unsigned number_ = 0;
};

enum class ActionKind { Ignored, Copy, Delete };

struct StageAction {
    ActionKind kind = ActionKind::Ignored;
    std::string source;  ///< Copy: staged file
    std::string target;  ///< Copy: destination; Delete: the file to delete
    std::string code;    ///< Copy: attribute code
};

/// Parses one line (without line end).
StageAction ParseLogLine(std::string_view line);

}  // namespace stage
