/*
 * Turns log bytes into numbered lines and a line into an action. The splitter carries an
 * unfinished line from one feed to the next, so finish must follow the last feed; the parser keeps
 * no state.
 */
#include "stageupd/log_line.h"

namespace stage {

void LogLineSplitter::feed(std::string_view chunk, std::vector<LogLine>& out) {
    for (char c : chunk) {
        if (c == '\n') {
            endLine(out);
            continue;
        }
        ++length_;
        if (c == '\0') hasNul_ = true;
        // One byte beyond the limit is kept so that a CR before LF can still be dropped.
        if (pending_.size() <= kMaxLineLength) pending_.push_back(c);
    }
}

void LogLineSplitter::finish(std::vector<LogLine>& out) {
    if (length_ > 0) endLine(out);
}

void LogLineSplitter::endLine(std::vector<LogLine>& out) {
    // pending_ holds the whole line whenever the line can still be short enough.
    std::size_t length = length_;
    // The lengths differ once bytes were left out, and the last stored byte is then not the line's
    // last. With 255 characters and a CR both are 256, and the CR goes; with 256 and a CR the
    // count is 257, and the line is too long.
    if (length == pending_.size() && length > 0 && pending_.back() == '\r') {
        pending_.pop_back();
        --length;
    }
    LogLine line;
    line.number = ++number_;
    if (hasNul_) {
        line.status = LineStatus::HasNul;
    } else if (length > kMaxLineLength) {
        line.status = LineStatus::TooLong;
    } else {
        line.text = std::move(pending_);
    }
    out.push_back(std::move(line));
    // A moved-from string has unspecified contents, so it is emptied before the next line.
    pending_.clear();
    length_ = 0;
    hasNul_ = false;
}

namespace {

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t bar = line.find('|', start);
        if (bar == std::string_view::npos) {
            // Even an empty line yields one field, which lets ParseLogLine read f[0] unchecked.
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
}

}  // namespace

StageAction ParseLogLine(std::string_view line) {
    StageAction action;
    std::vector<std::string_view> f = SplitFields(line);
    if (f[0] == "Copy" && f.size() >= 4 && !f[1].empty() && !f[2].empty()) {
        action.kind = ActionKind::Copy;
        action.source = f[1];
        action.target = f[2];
        action.code = f[3];
    } else if (f[0] == "Delete" && f.size() >= 2 && !f[1].empty()) {
        action.kind = ActionKind::Delete;
        action.target = f[1];
    }
    return action;
}

}  // namespace stage
