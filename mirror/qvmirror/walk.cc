// Directory nodes wait on a stack; the children of a directory go on top in
// name order, so the walk is depth first. Each node carries its path from the
// drive root ("\A\B", for the report and the directory lists), its presence,
// its class and the open parent directories on both sides. Both listings are
// read whole and sorted by name (case-insensitively) so a run's report is the
// same whatever order the file system lists in.
//
// Names that differ only in case stand for one platform name: in the source
// the first in sort order is mirrored and the others fail; a target entry is
// the counterpart of the source entry of its exact name, else of the first
// source name of its case-folded group that has no exact counterpart.
//
// The replacements of a directory are written first, then synced together,
// then put in place in listing order with the moves to the wastebin, each
// reported as it happens.
#include "mirror/qvmirror/walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "mirror/common/messages.h"
#include "mirror/qvmirror/copy.h"
#include "mirror/qvmirror/listing.h"
#include "platform/kernel/errors.h"

namespace {

enum class Presence { Both, SourceOnly, TargetOnly };
enum class Class { Normal, Included, Protected, Skipped };

struct Node {
    std::string rel;  // "\" for the root
    Presence presence;
    Class cls;
    QvDirRef srcParent, tgtParent;  // null for the walk's first node
    std::string srcName, tgtName;   // the last component on either side
    QvDirRef src, tgt;              // the first node's directories, already open
};

// Replacements written ahead of their rename: bounded in open files and bytes.
constexpr std::size_t kBatchFiles = 64;
constexpr std::uint64_t kBatchBytes = 64ull << 20;
// A file this large shows its report line before it is copied.
constexpr ULONG kShowBeforeCopy = 1u << 20;

char upperChar(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = upperChar(c);
    return u;
}

// Upper-cased names in byte order, the exact names breaking ties.
bool nameLess(const QvEntry& a, const QvEntry& b) {
    const size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(upperChar(a.name[i]));
        const auto y = static_cast<unsigned char>(upperChar(b.name[i]));
        if (x != y) return x < y;
    }
    return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
}

std::string dirPath(const std::string& drive, const std::string& rel) {
    return rel == "\\" ? drive + "\\" : drive + rel + "\\";
}

std::string childRel(const std::string& rel, const std::string& name) {
    return (rel == "\\" ? std::string() : rel) + "\\" + name;
}

std::vector<std::string> components(const std::string& rel) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : rel + "\\") {
        if (c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

// The report reaches the screen or a pipe at least every tenth of a second.
void pace(bool now = false) {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last = Clock::now();
    const auto t = Clock::now();
    if (now || t - last >= std::chrono::milliseconds(100)) {
        std::fflush(stdout);
        last = t;
    }
}

// One source entry of the directory being visited.
struct Source {
    QvEntry entry;
    bool refused = false;   // another name of its case-folded group is mirrored
    bool paired = false;    // the target has its counterpart
    bool underway = false;  // a directory already made a child
};

class Walker {
  public:
    Walker(const QvOptions& options, QvWastebin& wastebin) : o_(options), wastebin_(wastebin) {}

    int run(const std::string& entry) {
        Node first{entry, Presence::Both, Class::Normal, nullptr, nullptr, {},
                   {},    nullptr,        nullptr};
        if (!resolve(o_.sourceDrive[0], entry, false, first.src, first.srcParent, first.srcName)) {
            return 10;
        }
        if (!resolve(o_.targetDrive[0], entry, true, first.tgt, first.tgtParent, first.tgtName)) {
            first.presence = Presence::SourceOnly;
        }
        stack_.push_back(std::move(first));
        while (!stack_.empty()) {
            Node node = std::move(stack_.back());
            stack_.pop_back();
            visit(node);
        }
        return failed_ ? 23 : 0;
    }

  private:
    // Opens drive:rel, matching names without case and following no link.
    // With parentOnly, a missing last component leaves parent and name set.
    bool resolve(char drive, const std::string& rel, bool parentOnly, QvDirRef& dir,
                 QvDirRef& parent, std::string& name) {
        if (QvOpenDriveRoot(drive, dir) != NO_ERROR) return false;
        const std::vector<std::string> parts = components(rel);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            std::string actual;
            QvDirRef next;
            if (!QvFindName(*dir, parts[i], actual) ||
                QvOpenSubdir(dir, actual, next) != NO_ERROR) {
                if (parentOnly && i + 1 == parts.size()) {
                    parent = std::move(dir);
                    name = parts[i];
                }
                dir.reset();
                return false;
            }
            parent = dir;
            name = actual;
            dir = std::move(next);
        }
        return true;
    }

    Class classOf(const std::string& rel, Class parent) const {
        if (QvDirListHas(o_, INCLUDEDIR, rel)) return Class::Included;
        if (QvDirListHas(o_, PROTECTDIR, rel)) return Class::Protected;
        if (QvDirListHas(o_, SKIPDIR, rel))
            return parent == Class::Normal ? Class::Skipped : parent;
        return parent;
    }

    // A directory that cannot be opened or listed is reported and left alone,
    // on both sides, with everything below it.
    void listingFailed(APIRET rc) {
        QvPutMessage(1, 23, {std::to_string(rc)});
        failed_ = true;
    }

    bool mirrored(const std::string& name) const {
        return cls_ == Class::Included || QvFileListMatches(o_, INCLUDEFILE, name) ||
               (cls_ != Class::Skipped && !QvFileListMatches(o_, SKIPFILE, name));
    }

    void visit(Node& node) {
        if (node.cls == Class::Protected) return;
        srcPath_ = dirPath(o_.sourceDrive, node.rel);
        tgtPath_ = dirPath(o_.targetDrive, node.rel);
        cls_ = node.cls;

        QvDirRef src = node.src, tgt = node.tgt;
        APIRET srcRc = NO_ERROR;
        if (node.presence != Presence::TargetOnly && !src) {
            srcRc = QvOpenSubdir(node.srcParent, node.srcName, src);
        }
        if (node.presence == Presence::SourceOnly && srcRc == NO_ERROR) {
            const APIRET rc = !node.tgtParent ? ERROR_PATH_NOT_FOUND
                              : ::mkdirat(node.tgtParent->fd, node.tgtName.c_str(), 0777) != 0
                                  ? QvStatusOf(errno)
                                  : QvOpenSubdir(node.tgtParent, node.tgtName, tgt);
            if (rc != NO_ERROR) {
                std::printf("Directory %s creation failed. RC=%u\n", tgtPath_.c_str(),
                            unsigned(rc));
                return;
            }
        }

        sources_.clear();
        if (node.presence != Presence::TargetOnly) {
            std::printf("Searching %s\n", srcPath_.c_str());
            std::vector<QvEntry> listed;
            if (srcRc == NO_ERROR) srcRc = QvListDirectory(*src, listed, false);
            if (srcRc != NO_ERROR) return listingFailed(srcRc);
            std::sort(listed.begin(), listed.end(), nameLess);
            sources_.reserve(listed.size());
            for (auto& e : listed) sources_.push_back({std::move(e)});
        }
        exact_.clear();
        folded_.clear();
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            exact_.emplace(sources_[i].entry.name, i);
            if (!folded_.emplace(upper(sources_[i].entry.name), i).second) {
                sources_[i].refused = true;
            }
        }

        std::printf("Searching %s\n", tgtPath_.c_str());
        std::vector<QvEntry> targets;
        if (node.presence != Presence::SourceOnly) {
            APIRET rc = tgt ? NO_ERROR : QvOpenSubdir(node.tgtParent, node.tgtName, tgt);
            if (rc == NO_ERROR) rc = QvListDirectory(*tgt, targets, true);
            if (rc != NO_ERROR) return listingFailed(rc);
            std::sort(targets.begin(), targets.end(), nameLess);
        }

        std::vector<Node> children;
        std::unordered_set<std::string> targetDirs;  // upper-cased
        pairTargets(targets);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const QvEntry& t = targets[i];
            Source* s = pairOf_[i] == kNone ? nullptr : &sources_[pairOf_[i]];
            if (t.isDirectory()) {
                targetDirs.insert(upper(t.name));
                if (s && s->entry.isDirectory() && !s->refused) {
                    const std::string rel = childRel(node.rel, s->entry.name);
                    children.push_back({rel, Presence::Both, classOf(rel, node.cls), src, tgt,
                                        s->entry.name, t.name, nullptr, nullptr});
                    s->underway = true;
                } else if (!s || s->entry.kind == QvKind::File || s->entry.kind == QvKind::Link) {
                    // A directory the source lacks, or has a file in place of: it is
                    // emptied and removed, then such a file can be created.
                    if (s) s->paired = false;
                    const std::string rel = childRel(node.rel, t.name);
                    children.push_back({rel,
                                        Presence::TargetOnly,
                                        classOf(rel, node.cls),
                                        nullptr,
                                        tgt,
                                        {},
                                        t.name,
                                        nullptr,
                                        nullptr});
                }
                continue;  // otherwise held: its source entry fails below
            }
            // Protected by its name (the wastebin's place among them) whatever it is.
            if (QvFileListMatches(o_, PROTECTFILE, t.name) ||
                QvDirListHas(o_, PROTECTDIR, childRel(node.rel, t.name))) {
                continue;
            }
            if (!s || (s->entry.isDirectory() && !s->refused)) {
                if (s) s->paired = false;
                queueMove(*tgt, t);
                continue;
            }
            const QvEntry& f = s->entry;
            if (s->refused || (f.kind != QvKind::File && f.kind != QvKind::Link)) continue;
            if (!mirrored(f.name)) continue;
            if (f.kind == t.kind && f.date == t.date && f.time == t.time) continue;
            queueReplace(*src, f, tgt, t);
        }
        flush();

        if (node.presence != Presence::TargetOnly) {
            for (Source& s : sources_) create(node, s, src, tgt, targetDirs, children);
        }

        if (node.presence == Presence::TargetOnly && targets.empty()) {
            std::string dir = tgtPath_;
            dir.pop_back();
            tgt.reset();
            if (::unlinkat(node.tgtParent->fd, node.tgtName.c_str(), AT_REMOVEDIR) == 0) {
                std::printf("Empty directory deleted %s\n", dir.c_str());
            } else {
                QvPutMessage(1, 26, {dir, std::to_string(QvStatusOf(errno))});
            }
        }

        std::sort(children.begin(), children.end(),
                  [](const Node& a, const Node& b) { return upper(a.rel) < upper(b.rel); });
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            stack_.push_back(std::move(*it));
        }
        pace();
    }

    // pairOf_[i]: the source entry whose counterpart target entry i is.
    void pairTargets(const std::vector<QvEntry>& targets) {
        pairOf_.assign(targets.size(), kNone);
        std::unordered_set<std::string> names;
        for (const auto& t : targets) names.insert(t.name);
        std::unordered_set<std::string> taken;  // folded groups given to another spelling
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const auto hit = exact_.find(targets[i].name);
            if (hit != exact_.end()) {
                pairOf_[i] = hit->second;
            } else {
                const std::string key = upper(targets[i].name);
                const auto group = folded_.find(key);
                if (group == folded_.end() || names.count(sources_[group->second].entry.name) ||
                    !taken.insert(key).second) {
                    continue;
                }
                pairOf_[i] = group->second;
            }
            sources_[pairOf_[i]].paired = true;
        }
    }

    // Step 5: source entries the target lacks, and those that cannot be mirrored.
    void create(const Node& node, Source& s, const QvDirRef& src, const QvDirRef& tgt,
                const std::unordered_set<std::string>& targetDirs, std::vector<Node>& children) {
        const QvEntry& f = s.entry;
        if (f.isDirectory()) {
            if (s.refused) {
                std::printf("Directory %s%s\\ creation failed. RC=%u\n", tgtPath_.c_str(),
                            f.name.c_str(), unsigned(ERROR_FILE_EXISTS));
            } else if (!s.underway) {
                const std::string rel = childRel(node.rel, f.name);
                children.push_back({rel, Presence::SourceOnly, classOf(rel, node.cls), src, tgt,
                                    f.name, f.name, nullptr, nullptr});
            }
            return;
        }
        const bool exempt = cls_ == Class::Included || QvFileListMatches(o_, INCLUDEFILE, f.name);
        if (!exempt && (cls_ == Class::Skipped || QvFileListMatches(o_, SKIPFILE, f.name) ||
                        QvFileListMatches(o_, PROTECTFILE, f.name))) {
            return;
        }
        const APIRET refusal = s.refused                   ? ERROR_FILE_EXISTS
                               : f.kind == QvKind::Unknown ? f.error
                               : f.kind == QvKind::Special ? ERROR_NOT_SUPPORTED
                                                           : NO_ERROR;
        const std::string to = tgtPath_ + f.name;
        if (refusal != NO_ERROR) {
            report(s.paired ? "Replacing" : "Creating", to, refusal, 0);
            return;
        }
        if (s.paired) return;
        std::printf("Creating %s on target\n", to.c_str());
        if (f.size >= kShowBeforeCopy) pace(true);
        APIRET rc = targetDirs.count(upper(f.name)) ? ERROR_ACCESS_DENIED : NO_ERROR;
        QvCopy copy;
        if (rc == NO_ERROR) rc = QvPrepareCopy(*src, f, tgt, o_.targetDrive[0], copy);
        if (rc == NO_ERROR) rc = QvPlaceCopy(copy, f.name, false);
        result("Create", "Bytes Created", rc, copy.size);
    }

    void report(const char* verb, const std::string& to, APIRET rc, std::uint64_t size) {
        std::printf("%s %s on target\n", verb, to.c_str());
        const bool replace = verb[0] == 'R';
        result(replace ? "Replace" : "Create", replace ? "Bytes Replaced" : "Bytes Created", rc,
               size);
    }

    void result(const char* failed, const char* bytes, APIRET rc, std::uint64_t size) {
        if (rc != NO_ERROR) {
            if (rc == ERROR_READ_FAULT || rc == ERROR_WRITE_FAULT) {
                std::fputs("error copying file\n", stdout);
            }
            std::printf("%s failed.  RC ==> %u\n", failed, unsigned(rc));
        } else {
            std::printf("%s: %lu\n", bytes, static_cast<unsigned long>(size));
        }
        pace();
    }

    // Target actions wait here, in listing order, until their copies are synced.
    struct Action {
        const QvDir* dir;
        const QvEntry* target;
        std::unique_ptr<QvCopy> copy;  // null for a move
        APIRET rc = NO_ERROR;
    };

    void queueMove(const QvDir& dir, const QvEntry& t) { actions_.push_back({&dir, &t, nullptr}); }

    void queueReplace(const QvDir& src, const QvEntry& f, const QvDirRef& tgt, const QvEntry& t) {
        if (f.size >= kShowBeforeCopy) flush();
        Action a{tgt.get(), &t, std::make_unique<QvCopy>()};
        a.rc = QvPrepareCopy(src, f, tgt, o_.targetDrive[0], *a.copy);
        if (a.rc == NO_ERROR) {
            ++batchFiles_;
            batchBytes_ += a.copy->size;
        }
        actions_.push_back(std::move(a));
        if (batchFiles_ >= kBatchFiles || batchBytes_ >= kBatchBytes) flush();
    }

    void flush() {
        std::vector<QvCopy*> copies;
        for (auto& a : actions_) {
            if (a.copy && a.rc == NO_ERROR) copies.push_back(a.copy.get());
        }
        std::vector<APIRET> synced;
        QvSyncCopies(copies, synced);
        std::size_t next = 0;
        for (auto& a : actions_) {
            const std::string to = tgtPath_ + a.target->name;
            if (!a.copy) {
                wastebin_.move(*a.dir, to, *a.target);
                pace();
                continue;
            }
            if (a.rc == NO_ERROR) {
                a.rc = synced[next++];
                if (a.rc == NO_ERROR) a.rc = QvPlaceCopy(*a.copy, a.target->name, true);
            }
            report("Replacing", to, a.rc, a.copy->size);
        }
        actions_.clear();
        batchFiles_ = 0;
        batchBytes_ = 0;
    }

    static constexpr std::size_t kNone = ~std::size_t(0);

    const QvOptions& o_;
    QvWastebin& wastebin_;
    std::vector<Node> stack_;
    bool failed_ = false;
    // The directory being visited.
    std::string srcPath_, tgtPath_;
    Class cls_ = Class::Normal;
    std::vector<Source> sources_;
    std::unordered_map<std::string, std::size_t> exact_;   // name -> sources_
    std::unordered_map<std::string, std::size_t> folded_;  // upper-cased -> first of the group
    std::vector<std::size_t> pairOf_;
    std::vector<Action> actions_;
    std::size_t batchFiles_ = 0;
    std::uint64_t batchBytes_ = 0;
};

}  // namespace

int QvWalk(const QvOptions& options, QvWastebin& wastebin, const std::string& entry) {
    return Walker(options, wastebin).run(entry);
}
