// Directory nodes wait on a stack; the children of a directory go on top in
// name order, so the walk is depth first. Each node carries its path from the
// drive root ("\A\B"), its presence and its class. Both listings are read
// whole and sorted by name (case-insensitively) so a run's report is the
// same whatever order the file system lists in.
#include "mirror/qvmirror/walk.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "mirror/common/messages.h"
#include "mirror/qvmirror/copy.h"
#include "mirror/qvmirror/listing.h"
#include "mirror/qvmirror/wastebin.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"

namespace {

enum class Presence { Both, SourceOnly, TargetOnly };
enum class Class { Normal, Included, Protected, Skipped };

struct Node {
    std::string rel;  // "\" for the root
    Presence presence;
    Class cls;
};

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

// A name the platform's paths cannot carry: it would name another file.
bool unsafeName(const std::string& name) {
    return name.find_first_of("\\:") != std::string::npos;
}

class Walker {
  public:
    explicit Walker(const QvOptions& options) : o_(options) {}

    int run(const std::string& entry) {
        FILESTATUS3 info{};
        const bool onTarget = DosQueryPathInfo((o_.targetDrive + entry).c_str(), FIL_STANDARD,
                                               &info, sizeof info) == NO_ERROR &&
                              (info.attrFile & FILE_DIRECTORY);
        stack_.push_back({entry, onTarget ? Presence::Both : Presence::SourceOnly, Class::Normal});
        while (!stack_.empty()) {
            Node node = std::move(stack_.back());
            stack_.pop_back();
            const int rc = visit(node);
            if (rc != 0) return rc;
        }
        return 0;
    }

  private:
    Class classOf(const std::string& rel, Class parent) const {
        if (QvDirListHas(o_, INCLUDEDIR, rel)) return Class::Included;
        if (QvDirListHas(o_, PROTECTDIR, rel)) return Class::Protected;
        if (QvDirListHas(o_, SKIPDIR, rel))
            return parent == Class::Normal ? Class::Skipped : parent;
        return parent;
    }

    int listingFailed(APIRET rc) {
        QvPutMessage(1, 23, {std::to_string(rc)});
        return 23;
    }

    int visit(const Node& node) {
        if (node.cls == Class::Protected) return 0;
        const std::string src = dirPath(o_.sourceDrive, node.rel);
        const std::string tgt = dirPath(o_.targetDrive, node.rel);
        const bool included = node.cls == Class::Included;
        const bool skipped = node.cls == Class::Skipped;

        if (node.presence == Presence::SourceOnly) {
            std::string dir = tgt;
            dir.pop_back();
            const APIRET rc = DosCreateDir(dir.c_str(), nullptr);
            if (rc != NO_ERROR) {
                std::printf("Directory %s creation failed. RC=%u\n", tgt.c_str(), unsigned(rc));
                return 0;
            }
        }

        // New files are created under the name the walk has just listed, in the
        // target directory resolved once here.
        targetHost_.clear();
        if (node.presence != Presence::TargetOnly &&
            DrvResolve(tgt.c_str(), targetHost_) != NO_ERROR) {
            targetHost_.clear();
        }

        // Children in name order; they go on the stack after this directory is done.
        std::vector<Node> children;
        sourceFiles_.clear();
        byName_.clear();
        targetDirs_.clear();
        if (node.presence != Presence::TargetOnly) {
            std::printf("Searching %s\n", src.c_str());
            const APIRET rc = QvListDirectory(src, 32, true, listing_);
            if (rc != NO_ERROR) return listingFailed(rc);
            std::sort(listing_.begin(), listing_.end(), nameLess);
            for (auto& e : listing_) {
                if (e.isDirectory()) {
                    const std::string rel = childRel(node.rel, e.name);
                    children.push_back({rel, Presence::SourceOnly, classOf(rel, node.cls)});
                } else {
                    byName_.emplace(upper(e.name), sourceFiles_.size());
                    sourceFiles_.push_back(std::move(e));
                }
            }
        }
        handled_.assign(sourceFiles_.size(), false);

        std::printf("Searching %s\n", tgt.c_str());
        bool empty = false;
        if (node.presence != Presence::SourceOnly) {
            const APIRET rc = QvListDirectory(tgt, 64, false, listing_);
            if (rc != NO_ERROR) return listingFailed(rc);
            empty = listing_.empty();
            std::sort(listing_.begin(), listing_.end(), nameLess);
            for (const auto& e : listing_) {
                if (e.isDirectory()) {
                    targetDirs_.emplace(upper(e.name), &e);
                    targetDirectory(node, e, children);
                } else {
                    targetFile(src, tgt, e, included, skipped);
                }
            }
        }

        if (node.presence != Presence::TargetOnly) {
            for (size_t i = 0; i < sourceFiles_.size(); ++i) {
                if (handled_[i]) continue;
                const QvEntry& f = sourceFiles_[i];
                const bool exempt = included || QvFileListMatches(o_, INCLUDEFILE, f.name);
                if (!exempt && (skipped || QvFileListMatches(o_, SKIPFILE, f.name) ||
                                QvFileListMatches(o_, PROTECTFILE, f.name))) {
                    continue;
                }
                const auto dir = targetDirs_.find(upper(f.name));
                copy(src + f.name, tgt + f.name, f,
                     dir == targetDirs_.end() ? nullptr : dir->second, "Creating", "Bytes Created",
                     "Create", newTarget(tgt, f.name));
            }
        }

        if (node.presence == Presence::TargetOnly && empty) {
            std::string dir = tgt;
            dir.pop_back();
            const APIRET rc = DosDeleteDir(dir.c_str());
            if (rc == NO_ERROR) {
                std::printf("Empty directory deleted %s\n", dir.c_str());
            } else {
                QvPutMessage(1, 26, {dir, std::to_string(rc)});
            }
        }

        std::sort(children.begin(), children.end(),
                  [](const Node& a, const Node& b) { return upper(a.rel) < upper(b.rel); });
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            stack_.push_back(std::move(*it));
        }
        return 0;
    }

    void targetDirectory(const Node& node, const QvEntry& e, std::vector<Node>& children) {
        for (auto& child : children) {
            const size_t cut = child.rel.rfind('\\');
            if (child.presence == Presence::SourceOnly &&
                QvSameName(std::string_view(child.rel).substr(cut + 1), e.name)) {
                child.presence = Presence::Both;
                return;
            }
        }
        if (unsafeName(e.name)) return;
        const std::string rel = childRel(node.rel, e.name);
        children.push_back({rel, Presence::TargetOnly, classOf(rel, node.cls)});
    }

    void targetFile(const std::string& src, const std::string& tgt, const QvEntry& e, bool included,
                    bool skipped) {
        if (QvFileListMatches(o_, PROTECTFILE, e.name)) return;
        const auto found = byName_.find(upper(e.name));
        if (found == byName_.end()) {
            if (unsafeName(e.name)) return;
            QvMoveToWastebin(o_, tgt + e.name, e.name, e.size);
            return;
        }
        handled_[found->second] = true;
        const QvEntry& s = sourceFiles_[found->second];
        const bool mirrored = included || QvFileListMatches(o_, INCLUDEFILE, s.name) ||
                              (!skipped && !QvFileListMatches(o_, SKIPFILE, s.name));
        if (!mirrored || (s.date == e.date && s.time == e.time)) return;
        // The target keeps its own spelling of the name.
        copy(src + s.name, tgt + e.name, s, &e, "Replacing", "Bytes Replaced", "Replace");
    }

    // The host path of a file the target listing lacks, which the copy then
    // need not look up again; the platform path when the host path is too long
    // or the directory did not resolve, so limits stay those of the platform path.
    std::string newTarget(const std::string& tgt, const std::string& name) const {
        std::string path = tgt + name;
        if (targetHost_.empty() || path.size() >= CCHMAXPATH) return path;
        std::string host = targetHost_ + "/" + name;
        return host.size() < CCHMAXPATH ? host : path;
    }

    // onTarget: the target listing's entry of that name, if any. copyTo is the
    // path the copy writes to, when it differs from the reported to.
    void copy(const std::string& from, const std::string& to, const QvEntry& f,
              const QvEntry* onTarget, const char* verb, const char* bytes, const char* failed,
              const std::string& copyTo = {}) {
        std::printf("%s %s on target\n", verb, to.c_str());
        const APIRET rc = unsafeName(f.name)
                              ? ERROR_INVALID_NAME
                              : QvCopyWithAttributes(from, copyTo.empty() ? to : copyTo, f,
                                                     onTarget, o_.targetDrive[0]);
        if (rc != NO_ERROR) {
            std::printf("%s failed.  RC ==> %u\n", failed, unsigned(rc));
        } else {
            std::printf("%s: %lu\n", bytes, static_cast<unsigned long>(f.size));
        }
    }

    const QvOptions& o_;
    std::vector<Node> stack_;
    std::vector<QvEntry> listing_;
    std::vector<QvEntry> sourceFiles_;
    std::vector<bool> handled_;
    std::unordered_map<std::string, size_t> byName_;
    std::unordered_map<std::string, const QvEntry*> targetDirs_;  // into listing_
    std::string targetHost_;  // host path of the target directory being visited
};

}  // namespace

int QvWalk(const QvOptions& options, const std::string& entry) {
    return Walker(options).run(entry);
}
